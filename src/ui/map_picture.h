// Pictures of the map's view saved to disk: a PNG picture or an SVG drawing of a scene.
#pragma once

#include <QSize>
#include <string>

#include "files/files.h"
#include "ui/map_scene.h"

namespace quarnel {

// The widest picture of the view that can be asked for.
inline constexpr int kMaxPictureWidth = 8000;

// The sizes a picture of a view can be saved at.
enum class PictureSizing { kView, kDouble, kWidth };

// The picture's size for a view of viewSize: the view's, twice it, or `width` (1 ..
// kMaxPictureWidth) across at the view's proportions (at least one pixel high).
QSize PictureSize(QSize viewSize, PictureSizing sizing, int width = 0);

// The scene as the same view at another size: the map scaled with the picture, so that the
// picture shows what the view shows.
MapScene SceneAtSize(const MapScene& scene, QSize size);

// Saves the scene as a PNG picture or an SVG drawing at path (UTF-8), replacing the file
// atomically through `files`; on any thread. Throws FileError kCannotCreate or kWriteFailed
// (a picture that cannot be encoded too); an older file then stays as it was.
void SaveScenePng(const MapScene& scene, const std::string& path, FileSystem& files);
void SaveSceneSvg(const MapScene& scene, const std::string& path, FileSystem& files);

class MapView;

// The same for the view as it is now (MapView::Scene), at the widget's size.
void SaveViewPng(const MapView& view, const std::string& path, FileSystem& files);
void SaveViewSvg(const MapView& view, const std::string& path, FileSystem& files);

}  // namespace quarnel
