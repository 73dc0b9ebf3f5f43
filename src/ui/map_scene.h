// The map's picture: the twelve races in colours and shapes that stay apart for colour-blind
// eyes, the uninhabited planets in greys, the homes, the partners' lines and the legend,
// painted from a value that any thread can paint again.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <array>
#include <cstddef>
#include <memory>
#include <optional>

#include "map/map.h"
#include "map/planet_index.h"

class QPainter;

namespace quarnel {

// The marker of a race's worlds; the twelve races use six shapes, so that two races of
// colours that look alike to someone still differ in shape.
enum class MarkerShape { kCircle, kSquare, kTriangleUp, kDiamond, kTriangleDown, kCross };

// A race's colour (Paul Tol's twelve-colour qualitative palette, ordered so that pair
// partners differ strongly) and shape. race is 1 .. 12.
QColor RaceColour(int race);
MarkerShape RaceShape(int race);

// The grey of an uninhabited planet of a kind; Super and Rich planets and those of unknown
// kind are drawn as outlines, the others filled.
QColor KindColour(PlanetKind kind);
bool KindOutlined(PlanetKind kind);

// Whether a planet is one of the twelve races' (owner 1 .. 12).
bool OwnedByRace(const Planet& p);

// What the view finds its way by on one map, made once per map on any thread: the races'
// homes (FindHomes) and the planets' index (IndexPlanets).
struct MapIndex {
  std::array<std::optional<std::size_t>, kRaceCount> homes{};
  PlanetIndex planets;
};

// The index of a map; a large map is better indexed off the window's thread.
MapIndex IndexMap(const Map& map);

// What the view shows, as a value: the map, its races' homes, the scale and place of the map
// in the picture, the legend and the picture's size. A copy paints the same picture on any
// thread (the map is shared and never changed).
// The markers are sized in map units (zooming in enlarges them) with a least size in pixels;
// home worlds are larger, each race's home ringed. The legend takes a strip beside the map
// (LegendArea), never over it, and only with a map; a scale bar stands in the map's lower
// left corner. The chosen race (highlight) has a halo of radius highlightRadius around its
// home. Points far beyond the picture (a planet at 1e308) are drawn up to its edge, never
// overflowing.
struct MapScene {
  std::shared_ptr<const Map> map;
  std::array<std::optional<std::size_t>, kRaceCount> homes{};
  double scale = 1;  // pixels per map unit
  QPointF offset;    // where map (0, 0) is in the picture
  bool legend = true;
  QSize size;
  int highlight = 0;             // the chosen race, 1 .. 12; 0: none
  double highlightRadius = 0;    // map units

  QPointF ToPixel(double x, double y) const;
  // The legend's strip: on the right when the picture is at least as wide as high, else along
  // its bottom; empty without a map or with the legend off.
  QRect LegendArea() const;
  // The picture but the legend's strip: where the map is drawn.
  QRect MapArea() const;
  QImage RenderImage() const;
  // Paints the picture: planets as shapes when vector (for SVG, up to 100,000 planets), else
  // as a raster of dots.
  void Render(QPainter& painter, bool vector) const;
};

// About how long the scale bar is, in pixels.
inline constexpr double kScaleBarPixels = 100;

// The scale bar's length in map units at a scale (pixels per map unit): 1, 2 or 5 times a
// power of ten, near kScaleBarPixels long; nullopt for a scale that gives none.
std::optional<double> ScaleBarLength(double scale);

}  // namespace quarnel
