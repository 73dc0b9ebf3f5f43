// Pictures of the map's view saved to disk: a PNG picture or an SVG drawing of a scene.
#pragma once

#include <string>

#include "files/files.h"
#include "ui/map_scene.h"

namespace quarnel {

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
