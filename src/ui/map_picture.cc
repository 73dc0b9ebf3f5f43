#include "ui/map_picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QPainter>
#include <QSvgGenerator>
#include <string_view>

#include "ui/map_view.h"

namespace quarnel {

void SaveScenePng(const MapScene& scene, const std::string& path, FileSystem& files) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!scene.RenderImage().save(&buffer, "PNG")) {
    throw FileError(FileFailure::kWriteFailed, path, "the picture could not be encoded as PNG");
  }
  ReplaceFile(path, std::string_view(bytes.constData(), bytes.size()), files);
}

void SaveSceneSvg(const MapScene& scene, const std::string& path, FileSystem& files) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(scene.size);
  svg.setViewBox(QRect(QPoint(0, 0), scene.size));
  svg.setTitle(QString::fromUtf8("Карта"));
  {
    QPainter painter(&svg);
    scene.Render(painter, true);
  }
  ReplaceFile(path, std::string_view(bytes.constData(), bytes.size()), files);
}

void SaveViewPng(const MapView& view, const std::string& path, FileSystem& files) {
  SaveScenePng(view.Scene(), path, files);
}

void SaveViewSvg(const MapView& view, const std::string& path, FileSystem& files) {
  SaveSceneSvg(view.Scene(), path, files);
}

}  // namespace quarnel
