// The map view: the widget that shows a map's scene (map_scene.h) and lets the user zoom,
// pan and hover a planet for its line.
#pragma once

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <memory>
#include <optional>

#include "map/map.h"
#include "ui/map_scene.h"

class QPainter;

namespace quarnel {

class MapWorker;

// The view. Map coordinates: X to the right, Y downwards, as the report's numbers grow.
// Keys: + and − zoom, the arrows pan, 0 (or Home) fits the map.
// Its pictures of the map are made off the window's thread: even a small map's takes 2 to
// 4 ms (the program's first about 7), a million planets' some tens, which on the window's
// thread would come on top of laying out and painting the rest of the window. Until the
// picture wanted comes, the last one stays: scaled and moved to the view as it is now when it
// is of the same map, as it was when it is of another.
class MapView : public QWidget {
  Q_OBJECT

 public:
  explicit MapView(QWidget* parent = nullptr);
  ~MapView() override;

  // Shows the map (nullptr: none) and fits it to the view.
  void SetMap(std::shared_ptr<const Map> map);
  // The same with the map's index (IndexMap of that map) made beforehand.
  void SetMap(std::shared_ptr<const Map> map, MapIndex index);
  // The same, giving back the index of the map it replaces (empty when none was in view),
  // for a caller who may put that map back without indexing it again.
  MapIndex ReplaceMap(std::shared_ptr<const Map> map, MapIndex index);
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
  // The tooltip of a planet: its fields with labels (PlanetTooltip).
  QString PlanetText(std::size_t planet) const;

  void SetLegendVisible(bool visible);
  // Marks a race (1 .. 12; 0: none) with a halo of radius (map units) around its home.
  void SetHighlight(int race, double radius);
  int Highlight() const { return highlight_; }
  // The map coordinates under the pointer, "X 12.34   Y 56.78", as the view shows them in
  // its lower right corner; empty when the pointer is not over the view or there is no map.
  QString CursorText() const;

 signals:
  // A click (not a drag) on a planet of race (1 .. 12).
  void RaceClicked(int race);

 public:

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
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void UpdateDescription();

  // What a picture shows: the map, the widget's size, the scale and place, the legend.
  struct PictureKey {
    const Map* map = nullptr;
    QSize size;
    double scale = 0;
    QPointF offset;
    bool legend = true;
    int highlight = 0;
    double highlightRadius = 0;
    bool operator==(const PictureKey&) const = default;
  };
  PictureKey WantedPicture() const;
  // Has the picture of `key` made on the renderer's thread, unless it is on its way already.
  void RenderAside(const PictureKey& key);
  void PictureMade(const QImage& image, const PictureKey& key);
  // The last picture, scaled and moved to the view as it is now (as it was, for another map).
  void PaintStale(QPainter& painter, const PictureKey& wanted) const;

  std::shared_ptr<const Map> map_;
  MapIndex index_;
  double scale_ = 1;
  QPointF offset_;  // where map (0, 0) is in the widget
  bool fitted_ = false;
  bool legend_ = true;
  std::optional<QPointF> dragFrom_;
  std::optional<QPointF> pressedAt_;  // where the left button went down
  std::optional<QPointF> cursor_;     // the pointer, while over the view
  int highlight_ = 0;
  double highlightRadius_ = 0;
  // The last picture and the view it shows, repainted only when the view changes.
  QImage cache_;
  PictureKey cacheKey_;
  // The picture asked of the renderer last; the renderer runs the newest request only.
  std::optional<PictureKey> asked_;
  std::unique_ptr<MapWorker> renderer_;
};

}  // namespace quarnel
