#include "ui/map_view.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "text/cp1251.h"
#include "ui/map_worker.h"

namespace quarnel {
namespace {

constexpr double kZoomStep = 1.25;
constexpr double kMinScale = 1e-6, kMaxScale = 1e6;
constexpr int kFitMargin = 12;  // pixels around the fitted map

}  // namespace

MapView::MapView(QWidget* parent) : QWidget(parent), renderer_(std::make_unique<MapWorker>()) {
  setAccessibleName(QString::fromUtf8("Карта"));
  setFocusPolicy(Qt::StrongFocus);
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

void MapView::SetMap(std::shared_ptr<const Map> map, MapIndex index) {
  map_ = std::move(map);
  index_ = map_ ? std::move(index) : MapIndex{};
  UpdateDescription();
  FitMap();
}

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

void MapView::FitMap() {
  const PlanetIndex& box = index_.planets;
  const double x0 = box.x0, y0 = box.y0, x1 = box.x1, y1 = box.y1;
  const double w = std::max(x1 - x0, 1e-9), h = std::max(y1 - y0, 1e-9);
  const double pw = std::max(width() - 2 * kFitMargin, 10),
               ph = std::max(height() - 2 * kFitMargin, 10);
  scale_ = std::clamp(std::min(pw / w, ph / h), kMinScale, kMaxScale);
  offset_ =
      QPointF(width() / 2.0 - scale_ * (x0 + x1) / 2, height() / 2.0 - scale_ * (y0 + y1) / 2);
  fitted_ = true;
  update();
}

void MapView::ZoomAt(QPointF pixel, double factor) {
  const double scale = std::clamp(scale_ * factor, kMinScale, kMaxScale);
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
  return NearestPlanet(*map_, index_.planets, at.x(), at.y(), radius / scale_);
}

QString MapView::PlanetText(std::size_t index) const {
  if (!map_ || index >= map_->planets.size()) return {};
  const Planet& p = map_->planets[index];
  QString text = QString::fromStdString(OwnerName(p.owner));
  if (OwnedByRace(p) && index_.homes[p.owner - 1] == index) text += QString::fromUtf8(" (родина)");
  return text + ": " + QString::fromStdString(Cp1251ToUtf8(map_->Line(p)));
}

void MapView::SetLegendVisible(bool visible) {
  legend_ = visible;
  update();
}

MapScene MapView::Scene() const {
  return MapScene{map_, index_.homes, scale_, offset_, legend_, size()};
}

QImage MapView::RenderImage() const { return Scene().RenderImage(); }

void MapView::Render(QPainter& painter, QSize size, bool vector) const {
  MapScene scene = Scene();
  scene.size = size;
  scene.Render(painter, vector);
}

MapView::PictureKey MapView::WantedPicture() const {
  return {map_.get(), size(), scale_, offset_, legend_};
}

void MapView::paintEvent(QPaintEvent*) {
  const PictureKey wanted = WantedPicture();
  QPainter painter(this);
  if (!(cacheKey_ == wanted)) {
    if (map_ && map_->planets.size() >= kPlanetsRenderedAside) {
      RenderAside(wanted);
      PaintStale(painter, wanted);
      return;
    }
    cache_ = RenderImage();
    cacheKey_ = wanted;
  }
  painter.drawImage(0, 0, cache_);
}

void MapView::RenderAside(const PictureKey& key) {
  if (asked_ == key) return;
  asked_ = key;
  renderer_->Hand([this, scene = Scene(), key] {
    QImage image = scene.RenderImage();
    QMetaObject::invokeMethod(
        this, [this, image = std::move(image), key] { PictureMade(image, key); },
        Qt::QueuedConnection);
  });
}

void MapView::PictureMade(const QImage& image, const PictureKey& key) {
  cache_ = image;
  cacheKey_ = key;
  if (asked_ == key) asked_.reset();
  update();
}

void MapView::PaintStale(QPainter& painter, const PictureKey& wanted) const {
  painter.fillRect(rect(), Qt::white);
  if (cache_.isNull() || cacheKey_.map != wanted.map || !(cacheKey_.scale > 0)) return;
  // A map point at pixel p of the old picture is at offset + k (p - old offset) now.
  const double k = wanted.scale / cacheKey_.scale;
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
  if (notches != 0) ZoomAt(event->position(), std::pow(kZoomStep, notches));
  event->accept();
}

void MapView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragFrom_ = event->position();
  QWidget::mousePressEvent(event);
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
  if (dragFrom_ && (event->buttons() & Qt::LeftButton)) {
    offset_ += event->position() - *dragFrom_;
    dragFrom_ = event->position();
    fitted_ = false;
    update();
  }
  QWidget::mouseMoveEvent(event);
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragFrom_.reset();
  QWidget::mouseReleaseEvent(event);
}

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
