/*
 * Holds a linear view of a map, pixel = offset_ + scale_ × map coordinate, and turns wheel, mouse
 * and key input into changes of those two values. Each change only calls update(); paintEvent then
 * compares the view wanted with the one the cached picture shows. When they differ, a copy of the
 * scene goes to the worker, the old picture stands in, and PictureMade later stores the new one on
 * the widget's thread and repaints. fitted_ remembers that the view still comes from FitMap, so
 * that a resize or a legend change fits it again.
 */
#include "ui/map_view.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/map_worker.h"
#include "ui/planet_tooltip.h"

namespace quarnel {
namespace {

constexpr double kZoomStep = 1.25;
// A map reaching from -1e308 to 1e308 fits at about 1e-306 pixels per unit.
constexpr double kMinScale = 1e-307, kMaxScale = 1e6;
constexpr int kFitMargin = 12;  // pixels around the fitted map
constexpr double kClickSlack = 3;  // pixels a click may move and stay a click

}  // namespace

MapView::MapView(QWidget* parent) : QWidget(parent), renderer_(std::make_unique<MapWorker>()) {
  setAccessibleName(QString::fromUtf8("Карта"));
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, moves arrive only while a button is held, and the coordinates under a
  // hovering pointer would not follow it.
  setMouseTracking(true);
  setMinimumSize(200, 200);
  UpdateDescription();
}

// The renderer goes first: a picture it is making still finds the view, and one it posted
// afterwards is dropped with the view.
MapView::~MapView() { renderer_.reset(); }

QSize MapView::sizeHint() const { return QSize(600, 600); }

void MapView::SetMap(std::shared_ptr<const Map> map) {
  MapIndex index = map ? IndexMap(*map) : MapIndex{};
  SetMap(std::move(map), std::move(index));
}

// map_ and index_ must both be in place before FitMap, which takes the box from the index and the
// room left by the legend from the scene. An index passed with a null map is dropped.
void MapView::SetMap(std::shared_ptr<const Map> map, MapIndex index) {
  map_ = std::move(map);
  index_ = map_ ? std::move(index) : MapIndex{};
  UpdateDescription();
  FitMap();
}

// The old index is taken out first, because SetMap overwrites index_.
MapIndex MapView::ReplaceMap(std::shared_ptr<const Map> map, MapIndex index) {
  MapIndex replaced = std::exchange(index_, MapIndex{});
  SetMap(std::move(map), std::move(index));
  return replaced;
}

// fitted_ is left as it is, so a view that was fitted is still fitted again at the next resize.
void MapView::SetMapInPlace(std::shared_ptr<const Map> map, MapIndex index) {
  map_ = std::move(map);
  index_ = map_ ? std::move(index) : MapIndex{};
  UpdateDescription();
  update();
}

void MapView::Pan(QPointF delta) {
  offset_ += delta;
  fitted_ = false;
  update();
}

void MapView::UpdateDescription() {
  const QString help = QString::fromUtf8(
      "Колесо мыши или + и − — масштаб, перетаскивание или стрелки — сдвиг, двойной щелчок или "
      "0 — вся карта.");
  if (!map_) {
    setAccessibleDescription(QString::fromUtf8("Карта не загружена. ") + help);
  } else {
    setAccessibleDescription(QString::fromUtf8("Планет: %1, размер карты %2. ")
                                 .arg(map_->planets.size())
                                 .arg(map_->size) +
                             help);
  }
}

// For a box from 0 to 100 both ways in a 600 × 600 area, 576 pixels remain inside the margins, so
// the scale is 288 / 50 = 5.76 and the offset 300 - 5.76 × 50 = 12: map 0 lands on the margin. The
// floor of 1e-9 keeps a box of no width from dividing by zero.
void MapView::FitMap() {
  const PlanetIndex& box = index_.planets;
  // Halves, so that a box from -1e308 to 1e308 does not overflow.
  const double halfW = std::max(box.x1 / 2 - box.x0 / 2, 1e-9),
               halfH = std::max(box.y1 / 2 - box.y0 / 2, 1e-9);
  const double cx = box.x0 / 2 + box.x1 / 2, cy = box.y0 / 2 + box.y1 / 2;
  const QRect area = Scene().MapArea();
  // At least 10 pixels, since a widget smaller than its margins would give a zero or negative
  // scale.
  const double pw = std::max(area.width() - 2 * kFitMargin, 10),
               ph = std::max(area.height() - 2 * kFitMargin, 10);
  scale_ = std::clamp(std::min(pw / 2 / halfW, ph / 2 / halfH), kMinScale, kMaxScale);
  const QPointF centre = QRectF(area).center();
  offset_ = QPointF(centre.x() - scale_ * cx, centre.y() - scale_ * cy);
  fitted_ = true;
  update();
}

// Keeps the map point under pixel in place. With scale 5.76, offset 12, pixel 300 and factor 1.25,
// the scale becomes 7.2 and the offset 300 - 288 × 1.25 = -60; the point is map 50 before and
// after.
void MapView::ZoomAt(QPointF pixel, double factor) {
  const double scale = std::clamp(scale_ * factor, kMinScale, kMaxScale);
  // Taken from the clamped scale, not from factor, so that at a zoom limit the picture does not
  // slide.
  const double applied = scale / scale_;
  offset_ = pixel - (pixel - offset_) * applied;
  scale_ = scale;
  fitted_ = false;
  update();
}

QPointF MapView::ToPixel(double x, double y) const {
  return QPointF(offset_.x() + scale_ * x, offset_.y() + scale_ * y);
}

QPointF MapView::ToMap(QPointF pixel) const {
  return QPointF((pixel.x() - offset_.x()) / scale_, (pixel.y() - offset_.y()) / scale_);
}

std::optional<std::size_t> MapView::PlanetAt(QPointF pixel, double radius) const {
  if (!map_) return std::nullopt;
  const QPointF at = ToMap(pixel);
  // The radius becomes map units, so the reach on screen is the same at every zoom: 6 pixels at
  // scale 5.76 are about 1.04 units.
  return NearestPlanet(*map_, index_.planets, at.x(), at.y(), radius / scale_);
}

QString MapView::PlanetText(std::size_t index) const {
  if (!map_ || index >= map_->planets.size()) return {};
  const Planet& p = map_->planets[index];
  // OwnedByRace must come first: it keeps owner - 1 within the homes. A race without a home
  // compares unequal to any index.
  return PlanetTooltip(*map_, index, OwnedByRace(p) && index_.homes[p.owner - 1] == index);
}

void MapView::SetHighlight(int race, double radius) {
  if (race == highlight_ && radius == highlightRadius_) return;
  highlight_ = race;
  highlightRadius_ = radius;
  update();
}

QString MapView::CursorText() const {
  if (!cursor_ || !map_) return {};
  const QPointF at = ToMap(*cursor_);
  const auto number = [](double v) {
    // Fixed notation would write 1e308 with over three hundred digits; from 1e9 on, four
    // significant digits keep the text short.
    return std::fabs(v) < 1e9 ? QString::number(v, 'f', 2) : QString::number(v, 'g', 4);
  };
  return QStringLiteral("X %1   Y %2").arg(number(at.x()), number(at.y()));
}

void MapView::SetLegendVisible(bool visible) {
  legend_ = visible;
  if (fitted_) FitMap();  // the map's room changed
  update();
}

// The copy shares the map and holds the rest by value, so the worker can paint it while the view
// moves on.
MapScene MapView::Scene() const {
  return MapScene{map_,   index_.homes, scale_,     offset_,
                  legend_, size(),      highlight_, highlightRadius_};
}

QImage MapView::RenderImage() const { return Scene().RenderImage(); }

void MapView::Render(QPainter& painter, QSize size, bool vector) const {
  MapScene scene = Scene();
  scene.size = size;
  scene.Render(painter, vector);
}

// Must cover whatever Scene takes from the view. A setting missing here would leave the old
// picture counted as current; the homes need no field, as they change with the map.
MapView::PictureKey MapView::WantedPicture() const {
  return {map_.get(), size(), scale_, offset_, legend_, highlight_, highlightRadius_};
}

void MapView::paintEvent(QPaintEvent*) {
  const PictureKey wanted = WantedPicture();
  QPainter painter(this);
  if (!map_) {
    painter.fillRect(rect(), Qt::white);
  } else if (cacheKey_ == wanted) {
    painter.drawImage(0, 0, cache_);
  } else {
    RenderAside(wanted);
    PaintStale(painter, wanted);
  }
  // The map coordinates under the pointer, in the map's lower right corner.
  const QString cursor = CursorText();
  // Drawn over the picture, not into it, so a pointer move alone needs no new picture.
  if (!cursor.isEmpty()) {
    const QRect area = Scene().MapArea();
    const QSize text = fontMetrics().size(0, cursor) + QSize(10, 4);
    const QRect box(area.right() - text.width() - 4, area.bottom() - text.height() - 4,
                    text.width(), text.height());
    painter.fillRect(box, QColor(255, 255, 255, 210));
    painter.setPen(QColor(0x20, 0x20, 0x20));
    painter.drawText(box, Qt::AlignCenter, cursor);
  }
}

// Repaints while a picture is being made, one for each pointer move for instance, would otherwise
// hand over the same work again.
void MapView::RenderAside(const PictureKey& key) {
  if (asked_ == key) return;
  asked_ = key;
  renderer_->Hand([this, scene = Scene(), key] {
    QImage image = scene.RenderImage();
    // The worker uses `this` only as the target of the call; the queued connection runs
    // PictureMade on the view's own thread, where cache_ and asked_ may be changed.
    QMetaObject::invokeMethod(
        this, [this, image = std::move(image), key] { PictureMade(image, key); },
        Qt::QueuedConnection);
  });
}

// A picture already out of date is kept too, as PaintStale can fit it to the view; the repaint
// then asks for the right one. asked_ is cleared only for its own picture, since a newer request
// may still be running.
void MapView::PictureMade(const QImage& image, const PictureKey& key) {
  cache_ = image;
  cacheKey_ = key;
  if (asked_ == key) asked_.reset();
  update();
}

void MapView::PaintStale(QPainter& painter, const PictureKey& wanted) const {
  painter.fillRect(rect(), Qt::white);
  if (cache_.isNull()) return;
  if (cacheKey_.map != wanted.map || !(cacheKey_.scale > 0)) {
    painter.drawImage(0, 0, cache_);
    return;
  }
  // A map point at pixel p of the old picture is at offset + k (p - old offset) now.
  const double k = wanted.scale / cacheKey_.scale;
  // The painter applies these to a point in reverse order. From scale 2, offset 10 to scale 4,
  // offset 30, map 5 was at pixel 20: 20 - 10 = 10, times 2 is 20, plus 30 is 50, which is 30 + 4
  // × 5.
  painter.save();
  painter.translate(wanted.offset);
  painter.scale(k, k);
  painter.translate(-cacheKey_.offset);
  painter.drawImage(0, 0, cache_);
  painter.restore();
}

void MapView::resizeEvent(QResizeEvent*) {
  if (fitted_) FitMap();
}

void MapView::wheelEvent(QWheelEvent* event) {
  const double notches = event->angleDelta().y() / 120.0;
  // A notch is 120 units, so 240 zooms by 1.25² = 1.5625. A purely sideways turn gives 0 and must
  // not clear fitted_.
  if (notches != 0) ZoomAt(event->position(), std::pow(kZoomStep, notches));
  event->accept();
}

void MapView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    dragFrom_ = event->position();
    // Stays put while dragFrom_ follows the pointer, so the release can measure the whole way
    // moved.
    pressedAt_ = event->position();
  }
  QWidget::mousePressEvent(event);
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
  cursor_ = event->position();
  if (dragFrom_ && (event->buttons() & Qt::LeftButton)) {
    offset_ += event->position() - *dragFrom_;
    dragFrom_ = event->position();
    fitted_ = false;
  }
  update();
  QWidget::mouseMoveEvent(event);
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    dragFrom_.reset();
    // A click, not a drag, on a race's planet chooses the race.
    if (pressedAt_ && (event->position() - *pressedAt_).manhattanLength() <= kClickSlack) {
      if (const auto planet = PlanetAt(event->position())) {
        const Planet& p = map_->planets[*planet];
        if (OwnedByRace(p)) emit RaceClicked(p.owner);
      }
    }
    pressedAt_.reset();
  }
  QWidget::mouseReleaseEvent(event);
}

void MapView::leaveEvent(QEvent* event) {
  cursor_.reset();
  update();
  QWidget::leaveEvent(event);
}

// Records no press, so the release that ends a double click finds pressedAt_ empty and chooses no
// race.
void MapView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) FitMap();
  event->accept();
}

void MapView::keyPressEvent(QKeyEvent* event) {
  const QPointF centre(width() / 2.0, height() / 2.0);
  const double step = std::max(width(), height()) / 10.0;
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      ZoomAt(centre, kZoomStep);
      break;
    case Qt::Key_Minus:
      ZoomAt(centre, 1 / kZoomStep);
      break;
    case Qt::Key_0:
    case Qt::Key_Home:
      FitMap();
      break;
    case Qt::Key_Left:
      // The picture moves right so that the view goes left; the other arrows work likewise, by a
      // tenth of the longer side.
      offset_.rx() += step;
      fitted_ = false;
      update();
      break;
    case Qt::Key_Right:
      offset_.rx() -= step;
      fitted_ = false;
      update();
      break;
    case Qt::Key_Up:
      offset_.ry() += step;
      fitted_ = false;
      update();
      break;
    case Qt::Key_Down:
      offset_.ry() -= step;
      fitted_ = false;
      update();
      break;
    default:
      QWidget::keyPressEvent(event);
      // Returns before accept(), leaving keys not used here to the base class.
      return;
  }
  event->accept();
}

bool MapView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (const auto planet = PlanetAt(help->pos())) {
      QToolTip::showText(help->globalPos(), PlanetText(*planet), this);
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

}  // namespace quarnel
