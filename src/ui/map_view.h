// The map view: every planet of a map as a dot, the twelve races in colours and shapes that
// stay apart for colour-blind eyes, zoom, pan, tooltips, a legend, and pictures of the view.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/files.h"
#include "map/map.h"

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

// What the view finds its way by on one map, made once per map on any thread: the races'
// homes (FindHomes), the planets in cells for the tooltip's search, and the box that holds
// the square [0, size]² and every planet (what fitting the map shows).
struct MapIndex {
  std::array<std::optional<std::size_t>, kRaceCount> homes{};
  struct Grid {
    double x0 = 0, y0 = 0, cell = 1;
    int columns = 0, rows = 0;
    std::vector<std::uint32_t> start;  // per cell, where its planets begin in `planets`
    std::vector<std::uint32_t> planets;
  } grid;
  double x0 = 0, y0 = 0, x1 = 1, y1 = 1;
};

// The index of a map: a few passes over its planets (some tens of milliseconds at a
// million), so a large map is better indexed off the window's thread.
MapIndex IndexMap(const Map& map);

// What the view shows, as a value: the map, its races' homes, the scale and place of the map
// in the picture, the legend and the picture's size. A copy paints the same picture on any
// thread (the map is shared and never changed).
struct MapScene {
  std::shared_ptr<const Map> map;
  std::array<std::optional<std::size_t>, kRaceCount> homes{};
  double scale = 1;  // pixels per map unit
  QPointF offset;    // where map (0, 0) is in the picture
  bool legend = true;
  QSize size;

  QPointF ToPixel(double x, double y) const;
  QImage RenderImage() const;
  // Paints the picture: planets as shapes when vector (for SVG, up to 100,000 planets), else
  // as a raster of dots.
  void Render(QPainter& painter, bool vector) const;
};

// The view. Map coordinates: X to the right, Y downwards, as the report's numbers grow.
// Keys: + and − zoom, the arrows pan, 0 (or Home) fits the map.
class MapView : public QWidget {
  Q_OBJECT

 public:
  explicit MapView(QWidget* parent = nullptr);
  ~MapView() override;

  // Shows the map (nullptr: none) and fits it to the view.
  void SetMap(std::shared_ptr<const Map> map);
  // The same with the map's index (IndexMap of that map) made beforehand.
  void SetMap(std::shared_ptr<const Map> map, MapIndex index);
  const Map* CurrentMap() const { return map_.get(); }
  // Shows another state of the map in view (an edited one) where the view is: scale and
  // place stay.
  void SetMapInPlace(std::shared_ptr<const Map> map, MapIndex index);
  // Moves the picture by delta pixels.
  void Pan(QPointF delta);

  // The whole map (the square and every planet, also those beyond it) in view.
  void FitMap();
  // Scales by factor around a point of the widget, which stays where it is.
  void ZoomAt(QPointF pixel, double factor);
  // Pixels per map unit.
  double Scale() const { return scale_; }
  QPointF ToPixel(double x, double y) const;
  QPointF ToMap(QPointF pixel) const;

  // The planet (index in the map) whose dot is nearest to pixel, within radius pixels.
  std::optional<std::size_t> PlanetAt(QPointF pixel, double radius = 6) const;
  // The tooltip of a planet: its owner and its report line.
  QString PlanetText(std::size_t planet) const;

  void SetLegendVisible(bool visible);

  // The view as it is now, at the widget's size.
  MapScene Scene() const;
  QImage RenderImage() const;
  // Paints the view into a painter of that size: planets as shapes when vector (for SVG),
  // else as a raster of dots.
  void Render(QPainter& painter, QSize size, bool vector) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void UpdateDescription();

  std::shared_ptr<const Map> map_;
  MapIndex index_;
  double scale_ = 1;
  QPointF offset_;  // where map (0, 0) is in the widget
  bool fitted_ = false;
  bool legend_ = true;
  std::optional<QPointF> dragFrom_;
  // The last picture and the view it shows, repainted only when the view changes.
  mutable QImage cache_;
  mutable double cacheScale_ = 0;
  mutable QPointF cacheOffset_;
  mutable const Map* cacheMap_ = nullptr;
};

// Saves the view as a PNG picture or an SVG drawing at path (UTF-8), replacing the file
// atomically through `files`. Returns "" on success, else the message for the user:
// "Cannot create file <path>" or "Stream write error"; an older file then stays as it was.
std::string SaveViewPng(const MapView& view, const std::string& path,
                        FileSystem& files = RealFileSystem());
std::string SaveViewSvg(const MapView& view, const std::string& path,
                        FileSystem& files = RealFileSystem());
// The same for a scene (MapView::Scene), on any thread.
std::string SaveScenePng(const MapScene& scene, const std::string& path,
                         FileSystem& files = RealFileSystem());
std::string SaveSceneSvg(const MapScene& scene, const std::string& path,
                         FileSystem& files = RealFileSystem());

}  // namespace quarnel
