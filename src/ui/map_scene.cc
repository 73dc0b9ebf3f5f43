#include "ui/map_scene.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/analysis.h"

namespace quarnel {
namespace {

// Beyond this many planets a drawing (SVG) holds the planets as one raster picture, since a
// shape each would make a file of hundreds of megabytes.
constexpr std::size_t kVectorPlanetLimit = 100000;

struct RaceStyle {
  QRgb colour;
  MarkerShape shape;
};

// Paul Tol's qualitative palette of twelve colours; the order puts far-apart colours on
// partners (odd and even races), and the shapes separate the look-alike reds and purples.
constexpr RaceStyle kRaceStyles[kRaceCount] = {
    {0xFF332288, MarkerShape::kCircle},       {0xFFDDCC77, MarkerShape::kDiamond},
    {0xFF117733, MarkerShape::kSquare},       {0xFFCC6677, MarkerShape::kTriangleDown},
    {0xFF88CCEE, MarkerShape::kTriangleUp},   {0xFF882255, MarkerShape::kCross},
    {0xFF44AA99, MarkerShape::kDiamond},      {0xFF999933, MarkerShape::kCircle},
    {0xFFAA4499, MarkerShape::kTriangleDown}, {0xFF6699CC, MarkerShape::kSquare},
    {0xFF661100, MarkerShape::kCross},        {0xFFAA4466, MarkerShape::kTriangleUp},
};

// Marker diameters in pixels at a scale: a race's worlds, its home worlds, the uninhabited.
int WorldDiameter(double scale) {
  return std::clamp(static_cast<int>(std::lround(scale * 0.8)), 3, 9);
}
int HomeWorldDiameter(double scale) { return WorldDiameter(scale) + 2; }
int UninhabitedDiameter(double scale, PlanetKind kind) {
  const int d = std::clamp(static_cast<int>(std::lround(scale * 0.6)), 1, 7);
  return kind == PlanetKind::kTrash ? std::max(1, d - 1) : d;
}

// Whether pixel (u, v) of a d × d marker belongs to the shape. Below 4 pixels every shape
// is a filled square, so that its colour still shows.
bool InShape(MarkerShape shape, bool outline, int d, int u, int v) {
  if (d < 4) return true;
  const double c = (d - 1) / 2.0, half = d / 2.0;
  const double a = (u - c) / half, b = (v - c) / half;
  if (outline) {
    const double r = a * a + b * b;
    return r <= 1.0 && r >= 0.4;
  }
  switch (shape) {
    case MarkerShape::kCircle:
      return a * a + b * b <= 1.0;
    case MarkerShape::kSquare:
      return true;
    case MarkerShape::kTriangleUp:
      return std::fabs(a) <= (b + 1) / 2 + 0.01;
    case MarkerShape::kTriangleDown:
      return std::fabs(a) <= (1 - b) / 2 + 0.01;
    case MarkerShape::kDiamond:
      return std::fabs(a) + std::fabs(b) <= 1.0;
    case MarkerShape::kCross:
      return std::fabs(a) <= 0.34 || std::fabs(b) <= 0.34;
  }
  return true;
}

// A marker as a list of pixel offsets from its centre.
struct Stamp {
  std::vector<QPoint> pixels;
};

Stamp MakeStamp(MarkerShape shape, bool outline, int d) {
  Stamp stamp;
  for (int v = 0; v < d; ++v) {
    for (int u = 0; u < d; ++u) {
      if (InShape(shape, outline, d, u, v))
        stamp.pixels.emplace_back(u - (d - 1) / 2, v - (d - 1) / 2);
    }
  }
  return stamp;
}

// The marker as a shape; below 4 pixels a square, as in the raster.
QPainterPath ShapePath(MarkerShape shape, QPointF centre, double d) {
  if (d < 4) shape = MarkerShape::kSquare;
  const double h = d / 2;
  QPainterPath path;
  switch (shape) {
    case MarkerShape::kCircle:
      path.addEllipse(centre, h, h);
      break;
    case MarkerShape::kSquare:
      path.addRect(QRectF(centre.x() - h, centre.y() - h, d, d));
      break;
    case MarkerShape::kTriangleUp:
      path.moveTo(centre.x(), centre.y() - h);
      path.lineTo(centre.x() + h, centre.y() + h);
      path.lineTo(centre.x() - h, centre.y() + h);
      path.closeSubpath();
      break;
    case MarkerShape::kTriangleDown:
      path.moveTo(centre.x() - h, centre.y() - h);
      path.lineTo(centre.x() + h, centre.y() - h);
      path.lineTo(centre.x(), centre.y() + h);
      path.closeSubpath();
      break;
    case MarkerShape::kDiamond:
      path.moveTo(centre.x(), centre.y() - h);
      path.lineTo(centre.x() + h, centre.y());
      path.lineTo(centre.x(), centre.y() + h);
      path.lineTo(centre.x() - h, centre.y());
      path.closeSubpath();
      break;
    case MarkerShape::kCross: {
      const double t = d * 0.17;
      path.addRect(QRectF(centre.x() - t, centre.y() - h, 2 * t, d));
      path.addRect(QRectF(centre.x() - h, centre.y() - t, d, 2 * t));
      path.setFillRule(Qt::WindingFill);
      break;
    }
  }
  return path;
}


}  // namespace

QColor RaceColour(int race) {
  if (race < 1 || race > kRaceCount) return QColor(Qt::black);
  return QColor::fromRgb(kRaceStyles[race - 1].colour);
}

MarkerShape RaceShape(int race) {
  if (race < 1 || race > kRaceCount) return MarkerShape::kCircle;
  return kRaceStyles[race - 1].shape;
}

QColor KindColour(PlanetKind kind) {
  switch (kind) {
    case PlanetKind::kSuper:
      return QColor(0x30, 0x30, 0x30);
    case PlanetKind::kBig:
      return QColor(0x50, 0x50, 0x50);
    case PlanetKind::kNormal:
      return QColor(0x80, 0x80, 0x80);
    case PlanetKind::kRich:
      return QColor(0x60, 0x60, 0x60);
    case PlanetKind::kTrash:
      return QColor(0xB0, 0xB0, 0xB0);
    default:
      return QColor(0xA0, 0xA0, 0xA0);
  }
}

bool KindOutlined(PlanetKind kind) {
  return kind == PlanetKind::kSuper || kind == PlanetKind::kRich || kind == PlanetKind::kUnknown ||
         kind == PlanetKind::kHomeWorld || kind == PlanetKind::kDaughterWorld;
}
bool OwnedByRace(const Planet& p) { return p.owner >= 1 && p.owner <= kRaceCount; }

MapIndex IndexMap(const Map& map) { return MapIndex{FindHomes(map), IndexPlanets(map)}; }

namespace {

void PaintFrame(const MapScene& s, QPainter& painter) {
  const double size = s.map ? s.map->size : 0;
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(s.ToPixel(0, 0), s.ToPixel(size, size)));
  if (!s.map) return;
  // Pair partners' homes, joined by a faint line.
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(QColor(0, 0, 0, 60), 1, Qt::DashLine));
  for (int race = 1; race <= kRaceCount; race += 2) {
    const auto& a = s.homes[race - 1];
    const auto& b = s.homes[race];
    if (!a || !b) continue;
    const Planet& p = s.map->planets[*a];
    const Planet& q = s.map->planets[*b];
    painter.drawLine(s.ToPixel(p.x, p.y), s.ToPixel(q.x, q.y));
  }
}

void PaintPlanetRaster(const MapScene& s, QImage& image) {
  const int w = image.width(), h = image.height();
  std::array<Stamp, kRaceCount> worlds, homeWorlds;
  for (int race = 1; race <= kRaceCount; ++race) {
    worlds[race - 1] = MakeStamp(RaceShape(race), false, WorldDiameter(s.scale));
    homeWorlds[race - 1] = MakeStamp(RaceShape(race), false, HomeWorldDiameter(s.scale));
  }
  constexpr int kKinds = static_cast<int>(PlanetKind::kUnknown) + 1;
  std::array<Stamp, kKinds> kinds;
  std::array<QRgb, kKinds> kindColours;
  for (int k = 0; k < kKinds; ++k) {
    const auto kind = static_cast<PlanetKind>(k);
    kinds[k] =
        MakeStamp(MarkerShape::kCircle, KindOutlined(kind), UninhabitedDiameter(s.scale, kind));
    kindColours[k] = KindColour(kind).rgba();
  }
  auto* bits = reinterpret_cast<QRgb*>(image.bits());
  const qsizetype stride = image.bytesPerLine() / 4;
  const auto stamp = [&](const Planet& p, const Stamp& marker, QRgb colour) {
    const double px = s.offset.x() + s.scale * p.x, py = s.offset.y() + s.scale * p.y;
    if (!(px > -16 && px < w + 16 && py > -16 && py < h + 16)) return;
    const int cx = qRound(px), cy = qRound(py);
    for (const QPoint& d : marker.pixels) {
      const int x = cx + d.x(), y = cy + d.y();
      if (x >= 0 && x < w && y >= 0 && y < h) bits[y * stride + x] = colour;
    }
  };
  // The uninhabited first, the races' worlds over them.
  for (const Planet& p : s.map->planets) {
    if (!OwnedByRace(p))
      stamp(p, kinds[static_cast<int>(p.kind)], kindColours[static_cast<int>(p.kind)]);
  }
  for (const Planet& p : s.map->planets) {
    if (!OwnedByRace(p)) continue;
    const auto& marker =
        p.kind == PlanetKind::kHomeWorld ? homeWorlds[p.owner - 1] : worlds[p.owner - 1];
    stamp(p, marker, kRaceStyles[p.owner - 1].colour);
  }
}

void PaintPlanetShapes(const MapScene& s, QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing, true);
  for (const Planet& p : s.map->planets) {
    if (OwnedByRace(p)) continue;
    const double d = UninhabitedDiameter(s.scale, p.kind);
    const QColor colour = KindColour(p.kind);
    const QPointF centre = s.ToPixel(p.x, p.y);
    if (KindOutlined(p.kind) && d >= 4) {
      painter.setPen(QPen(colour, 1));
      painter.setBrush(Qt::NoBrush);
    } else {
      painter.setPen(Qt::NoPen);
      painter.setBrush(colour);
    }
    painter.drawEllipse(centre, d / 2, d / 2);
  }
  painter.setPen(Qt::NoPen);
  for (const Planet& p : s.map->planets) {
    if (!OwnedByRace(p)) continue;
    const double d =
        p.kind == PlanetKind::kHomeWorld ? HomeWorldDiameter(s.scale) : WorldDiameter(s.scale);
    painter.setBrush(RaceColour(p.owner));
    painter.drawPath(ShapePath(RaceShape(p.owner), s.ToPixel(p.x, p.y), d));
  }
}

void PaintHomes(const MapScene& s, QPainter& painter) {
  // Each race's home: a black ring around its marker.
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(Qt::black, 1.5));
  painter.setBrush(Qt::NoBrush);
  const double r = HomeWorldDiameter(s.scale) / 2.0 + 3;
  for (const auto& home : s.homes) {
    if (!home) continue;
    const Planet& p = s.map->planets[*home];
    painter.drawEllipse(s.ToPixel(p.x, p.y), r, r);
  }
}

// The legend in the picture's lower left corner, where a map of the usual layout has no
// planets (the edge Y = 0, which two races' homes sit on, is at the top).
void PaintLegend(QPainter& painter, QSize size) {
  painter.setRenderHint(QPainter::Antialiasing, true);
  QFont font = painter.font();
  font.setPixelSize(11);
  painter.setFont(font);
  const int row = 14, column = 78, left = 8;
  const int rows = kRaceCount / 2 + 2;
  const int top = std::max(8, size.height() - 4 - rows * row - 4);
  const QRect box(left - 4, top - 4, 2 * column + 8, rows * row + 8);
  painter.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 1));
  painter.setBrush(QColor(255, 255, 255, 220));
  painter.drawRect(box);
  for (int race = 1; race <= kRaceCount; ++race) {
    const int x = left + ((race - 1) % 2) * column, y = top + ((race - 1) / 2) * row;
    painter.setPen(Qt::NoPen);
    painter.setBrush(RaceColour(race));
    painter.drawPath(ShapePath(RaceShape(race), QPointF(x + 5, y + row / 2.0), 9));
    painter.setPen(Qt::black);
    painter.drawText(QRect(x + 13, y, column - 13, row), Qt::AlignVCenter,
                     QString::fromStdString(OwnerName(race)));
  }
  // The uninhabited kinds in one row, then what the rings mean.
  int x = left, y = top + (kRaceCount / 2) * row;
  for (PlanetKind kind : {PlanetKind::kSuper, PlanetKind::kBig, PlanetKind::kNormal,
                          PlanetKind::kRich, PlanetKind::kTrash, PlanetKind::kUnknown}) {
    const QColor colour = KindColour(kind);
    if (KindOutlined(kind)) {
      painter.setPen(QPen(colour, 1.2));
      painter.setBrush(Qt::NoBrush);
    } else {
      painter.setPen(Qt::NoPen);
      painter.setBrush(colour);
    }
    painter.drawEllipse(QPointF(x + 4, y + row / 2.0), 3.5, 3.5);
    painter.setPen(Qt::black);
    painter.drawText(
        QRect(x + 10, y, 16, row), Qt::AlignVCenter,
        QString::fromUtf8(KindPrefix(kind).data(), static_cast<int>(KindPrefix(kind).size())));
    x += 26;
  }
  y += row;
  painter.setPen(QPen(Qt::black, 1.2));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(QPointF(left + 5, y + row / 2.0), 5, 5);
  painter.drawText(QRect(left + 14, y, 2 * column - 14, row), Qt::AlignVCenter,
                   QString::fromUtf8("родина; пунктир — пара"));
}

}  // namespace

QPointF MapScene::ToPixel(double x, double y) const {
  return QPointF(offset.x() + scale * x, offset.y() + scale * y);
}

QImage MapScene::RenderImage() const {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  Render(painter, false);
  return image;
}

void MapScene::Render(QPainter& painter, bool vector) const {
  painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  PaintFrame(*this, painter);
  if (map) {
    if (vector && map->planets.size() <= kVectorPlanetLimit) {
      PaintPlanetShapes(*this, painter);
    } else {
      QImage layer(size, QImage::Format_ARGB32_Premultiplied);
      layer.fill(Qt::transparent);
      PaintPlanetRaster(*this, layer);
      painter.drawImage(0, 0, layer);
    }
    PaintHomes(*this, painter);
  }
  if (legend) PaintLegend(painter, size);
}

}  // namespace quarnel
