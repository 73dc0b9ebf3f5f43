/*
 * Renders a map scene to PNG or SVG bytes in memory, then passes them to ReplaceFile, so a failed
 * PNG encoding throws before the target is touched. For a picture of another size, PictureSize
 * gives the dimensions and SceneAtSize the rescaled scene to save.
 */
#include "ui/map_picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QPainter>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <string_view>

#include "ui/map_view.h"

namespace quarnel {

QSize PictureSize(QSize viewSize, PictureSizing sizing, int width) {
  switch (sizing) {
    case PictureSizing::kView:
      return viewSize;
    case PictureSizing::kDouble:
      return viewSize * 2;
    case PictureSizing::kWidth:
      break;
  }
  const int across = std::clamp(width, 1, kMaxPictureWidth);
  // A view without width has no proportions to keep, so the picture is square.
  if (viewSize.width() <= 0) return QSize(across, across);
  // In double the product cannot overflow int; an 800 × 600 view at width 1000 gives 750.
  const double down = static_cast<double>(across) * viewSize.height() / viewSize.width();
  return QSize(across, std::max(1, static_cast<int>(std::lround(down))));
}

MapScene SceneAtSize(const MapScene& scene, QSize size) {
  MapScene scaled = scene;
  if (scene.size.width() > 0 && !size.isEmpty()) {
    // The widths alone set the factor; offset must grow with scale, or the map would shift within
    // the picture.
    const double factor = static_cast<double>(size.width()) / scene.size.width();
    scaled.scale = scene.scale * factor;
    scaled.offset = scene.offset * factor;
  }
  scaled.size = size;
  return scaled;
}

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
    // The painter's scope must close before bytes is read, since QSvgGenerator writes the document
    // out when painting ends.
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
