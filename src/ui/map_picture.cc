#include "ui/map_picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QPainter>
#include <QSvgGenerator>
#include <string_view>

#include "ui/map_view.h"

namespace quarnel {
namespace {

std::string WriteStatusText(ReplaceStatus status, const std::string& path) {
  switch (status) {
    case ReplaceStatus::kOk:
      return {};
    case ReplaceStatus::kCannotCreate:
      return "Cannot create file " + path;
    case ReplaceStatus::kWriteFailed:
      return "Stream write error";
  }
  return "Stream write error";
}

}  // namespace

std::string SaveScenePng(const MapScene& scene, const std::string& path, FileSystem& files) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!scene.RenderImage().save(&buffer, "PNG")) return "Stream write error";
  return WriteStatusText(
      ReplaceFile(path, std::string_view(bytes.constData(), bytes.size()), files), path);
}

std::string SaveSceneSvg(const MapScene& scene, const std::string& path, FileSystem& files) {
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
  return WriteStatusText(
      ReplaceFile(path, std::string_view(bytes.constData(), bytes.size()), files), path);
}

std::string SaveViewPng(const MapView& view, const std::string& path, FileSystem& files) {
  return SaveScenePng(view.Scene(), path, files);
}

std::string SaveViewSvg(const MapView& view, const std::string& path, FileSystem& files) {
  return SaveSceneSvg(view.Scene(), path, files);
}

}  // namespace quarnel
