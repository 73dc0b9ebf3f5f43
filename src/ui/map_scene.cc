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

// Markers are sized in map units, so that zooming in enlarges them, with a least size in
// pixels, so that every planet shows on the whole map, and a largest one.
struct MarkerSize {
  double units;  // diameter in map units
  int least;     // pixels
};
constexpr int kLargestMarker = 48;
constexpr MarkerSize kWorldSize{2.0, 5};      // a race's daughter world
constexpr MarkerSize kHomeWorldSize{3.0, 9};  // a race's home world

int Diameter(MarkerSize size, double scale) {
  const double d = size.units * scale;
  if (!(d < kLargestMarker)) return kLargestMarker;  // NaN too
  return std::clamp(static_cast<int>(std::lround(d)), size.least, kLargestMarker);
}

// The uninhabited planets by kind: Super and Big planets largest, Trash smallest, each kind
// its own shape and grey, so that at some zoom they are told apart; their letter is written
// in them from kLetterDiameter pixels up.
struct KindStyle {
  MarkerShape shape;
  bool outline;
  MarkerSize size;
};
KindStyle StyleOf(PlanetKind kind) {
  switch (kind) {
    case PlanetKind::kSuper:
      return {MarkerShape::kCircle, true, {2.0, 4}};
    case PlanetKind::kBig:
      return {MarkerShape::kSquare, false, {1.7, 3}};
    case PlanetKind::kNormal:
      return {MarkerShape::kCircle, false, {1.6, 3}};
    case PlanetKind::kRich:
      return {MarkerShape::kDiamond, false, {1.8, 3}};
    case PlanetKind::kTrash:
      return {MarkerShape::kTriangleUp, false, {1.5, 2}};
    default:
      return {MarkerShape::kCircle, true, {1.4, 3}};
  }
}
constexpr int kLetterDiameter = 11;

int WorldDiameter(double scale) { return Diameter(kWorldSize, scale); }
int HomeWorldDiameter(double scale) { return Diameter(kHomeWorldSize, scale); }
int UninhabitedDiameter(double scale, PlanetKind kind) {
  return Diameter(StyleOf(kind).size, scale);
}

// The colour of a race's markers' edge: darker for the light colours, so that they stand out
// on the white background; the colour itself for the others.
QRgb EdgeColour(QRgb colour) {
  const QColor c = QColor::fromRgb(colour);
  return c.lightness() > 140 ? c.darker(190).rgba() : colour;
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

// A marker as lists of pixel offsets from its centre: inside, and on its edge (a pixel of
// the shape beside one outside it).
struct Stamp {
  std::vector<QPoint> pixels;
  std::vector<QPoint> edge;
};

Stamp MakeStamp(MarkerShape shape, bool outline, int d) {
  Stamp stamp;
  const auto in = [&](int u, int v) {
    return u >= 0 && v >= 0 && u < d && v < d && InShape(shape, outline, d, u, v);
  };
  for (int v = 0; v < d; ++v) {
    for (int u = 0; u < d; ++u) {
      if (!in(u, v)) continue;
      const QPoint at(u - (d - 1) / 2, v - (d - 1) / 2);
      const bool edge = d >= 5 && (!in(u - 1, v) || !in(u + 1, v) || !in(u, v - 1) || !in(u, v + 1));
      (edge ? stamp.edge : stamp.pixels).push_back(at);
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

// The legend's strip: on the right of a picture wider than high, else along its bottom.
constexpr int kLegendRow = 15;
constexpr int kLegendWidth = 96;
constexpr int kLegendBottomRows = 4;
constexpr QRgb kRingColour = 0xFF202020;

QString Latin(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The part of the segment a–b inside the rectangle (Liang and Barsky's clipping, in doubles,
// so that a point a million pixels off the picture is drawn up to the picture's edge).
std::optional<QLineF> ClipLine(QPointF a, QPointF b, const QRectF& r) {
  double t0 = 0, t1 = 1;
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
  for (int i = 0; i < 4; ++i) {
    if (!std::isfinite(p[i]) || !std::isfinite(q[i])) return std::nullopt;
    if (p[i] == 0) {
      if (q[i] < 0) return std::nullopt;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return std::nullopt;
  }
  return QLineF(a.x() + t0 * dx, a.y() + t0 * dy, a.x() + t1 * dx, a.y() + t1 * dy);
}

// Whether a pixel lies within `margin` of the rectangle (false for one that is not finite).
bool Near(QPointF at, const QRectF& r, double margin) {
  return at.x() > r.left() - margin && at.x() < r.right() + margin &&
         at.y() > r.top() - margin && at.y() < r.bottom() + margin;
}

void PaintFrame(const MapScene& s, QPainter& painter, const QRectF& area) {
  if (!s.map) return;
  const double size = s.map->size;
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
  const QPointF corners[] = {s.ToPixel(0, 0), s.ToPixel(size, 0), s.ToPixel(size, size),
                             s.ToPixel(0, size)};
  for (int i = 0; i < 4; ++i) {
    if (const auto edge = ClipLine(corners[i], corners[(i + 1) % 4], area)) {
      painter.drawLine(*edge);
    }
  }
  // Pair partners' homes, joined by a dashed line.
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPen partner(QColor(0x30, 0x30, 0x30, 200), 1.5, Qt::DashLine);
  partner.setDashPattern({4, 3});
  painter.setPen(partner);
  for (int race = 1; race <= kRaceCount; race += 2) {
    const auto& a = s.homes[race - 1];
    const auto& b = s.homes[race];
    if (!a || !b) continue;
    const Planet& p = s.map->planets[*a];
    const Planet& q = s.map->planets[*b];
    if (const auto line = ClipLine(s.ToPixel(p.x, p.y), s.ToPixel(q.x, q.y), area)) {
      painter.drawLine(*line);
    }
  }
}

// The chosen race: a halo of radius R around its home, under the planets.
void PaintHighlight(const MapScene& s, QPainter& painter, const QRectF& area) {
  if (!s.map || s.highlight < 1 || s.highlight > kRaceCount) return;
  const auto& home = s.homes[s.highlight - 1];
  if (!home) return;
  const Planet& p = s.map->planets[*home];
  const QPointF at = s.ToPixel(p.x, p.y);
  double r = s.highlightRadius * s.scale;
  if (!(r >= HomeWorldDiameter(s.scale))) r = 2.0 * HomeWorldDiameter(s.scale);
  if (!Near(at, area, r) || r > 1e5) return;
  QColor colour = RaceColour(s.highlight);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(colour, 2));
  colour.setAlpha(40);
  painter.setBrush(colour);
  painter.drawEllipse(at, r, r);
  painter.setBrush(Qt::NoBrush);
}

void PaintPlanetRaster(const MapScene& s, QImage& image, const QRect& area) {
  std::array<Stamp, kRaceCount> worlds, homeWorlds;
  std::array<QRgb, kRaceCount> edges;
  for (int race = 1; race <= kRaceCount; ++race) {
    worlds[race - 1] = MakeStamp(RaceShape(race), false, WorldDiameter(s.scale));
    homeWorlds[race - 1] = MakeStamp(RaceShape(race), false, HomeWorldDiameter(s.scale));
    edges[race - 1] = EdgeColour(kRaceStyles[race - 1].colour);
  }
  constexpr int kKinds = static_cast<int>(PlanetKind::kUnknown) + 1;
  std::array<Stamp, kKinds> kinds;
  std::array<QRgb, kKinds> kindColours;
  for (int k = 0; k < kKinds; ++k) {
    const auto kind = static_cast<PlanetKind>(k);
    const KindStyle style = StyleOf(kind);
    kinds[k] = MakeStamp(style.shape, style.outline, UninhabitedDiameter(s.scale, kind));
    kindColours[k] = KindColour(kind).rgba();
  }
  auto* bits = reinterpret_cast<QRgb*>(image.bits());
  const qsizetype stride = image.bytesPerLine() / 4;
  const int x0 = area.left(), y0 = area.top(), x1 = area.right(), y1 = area.bottom();
  const double reach = kLargestMarker;
  const auto stamp = [&](const Planet& p, const Stamp& marker, QRgb colour, QRgb edge) {
    const double px = s.offset.x() + s.scale * p.x, py = s.offset.y() + s.scale * p.y;
    if (!(px > x0 - reach && px < x1 + reach && py > y0 - reach && py < y1 + reach)) return;
    const int cx = qRound(px), cy = qRound(py);
    const auto put = [&](const std::vector<QPoint>& pixels, QRgb c) {
      for (const QPoint& d : pixels) {
        const int x = cx + d.x(), y = cy + d.y();
        if (x >= x0 && x <= x1 && y >= y0 && y <= y1) bits[y * stride + x] = c;
      }
    };
    put(marker.pixels, colour);
    put(marker.edge, edge);
  };
  // The uninhabited first, the races' worlds over them.
  for (const Planet& p : s.map->planets) {
    if (OwnedByRace(p)) continue;
    const int k = static_cast<int>(p.kind);
    stamp(p, kinds[k], kindColours[k], kindColours[k]);
  }
  for (const Planet& p : s.map->planets) {
    if (!OwnedByRace(p)) continue;
    const auto& marker =
        p.kind == PlanetKind::kHomeWorld ? homeWorlds[p.owner - 1] : worlds[p.owner - 1];
    stamp(p, marker, kRaceStyles[p.owner - 1].colour, edges[p.owner - 1]);
  }
}

void PaintPlanetShapes(const MapScene& s, QPainter& painter, const QRectF& area) {
  painter.setRenderHint(QPainter::Antialiasing, true);
  for (const Planet& p : s.map->planets) {
    if (OwnedByRace(p)) continue;
    const QPointF centre = s.ToPixel(p.x, p.y);
    if (!Near(centre, area, kLargestMarker)) continue;
    const KindStyle style = StyleOf(p.kind);
    const double d = UninhabitedDiameter(s.scale, p.kind);
    const QColor colour = KindColour(p.kind);
    if (style.outline && d >= 4) {
      painter.setPen(QPen(colour, 1));
      painter.setBrush(Qt::NoBrush);
    } else {
      painter.setPen(Qt::NoPen);
      painter.setBrush(colour);
    }
    painter.drawPath(ShapePath(style.shape, centre, d));
  }
  for (const Planet& p : s.map->planets) {
    if (!OwnedByRace(p)) continue;
    const QPointF centre = s.ToPixel(p.x, p.y);
    if (!Near(centre, area, kLargestMarker)) continue;
    const double d =
        p.kind == PlanetKind::kHomeWorld ? HomeWorldDiameter(s.scale) : WorldDiameter(s.scale);
    const QRgb colour = kRaceStyles[p.owner - 1].colour;
    const QRgb edge = EdgeColour(colour);
    painter.setPen(Qt::NoPen);
    // The edge as in the raster: the shape in the edge's colour, a pixel less all round in
    // the race's.
    if (d >= 5 && edge != colour) {
      painter.setBrush(QColor::fromRgb(edge));
      painter.drawPath(ShapePath(RaceShape(p.owner), centre, d));
      painter.setBrush(QColor::fromRgb(colour));
      painter.drawPath(ShapePath(RaceShape(p.owner), centre, d - 2));
    } else {
      painter.setBrush(QColor::fromRgb(colour));
      painter.drawPath(ShapePath(RaceShape(p.owner), centre, d));
    }
  }
}

// The uninhabited planets' letters, once their markers are large enough to hold them.
void PaintKindLetters(const MapScene& s, QPainter& painter, const QRectF& area) {
  if (UninhabitedDiameter(s.scale, PlanetKind::kSuper) < kLetterDiameter) return;
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  QFont font = painter.font();
  font.setBold(true);
  for (const Planet& p : s.map->planets) {
    if (OwnedByRace(p)) continue;
    const QPointF centre = s.ToPixel(p.x, p.y);
    if (!Near(centre, area, kLargestMarker)) continue;
    const int d = UninhabitedDiameter(s.scale, p.kind);
    if (d < kLetterDiameter) continue;
    const KindStyle style = StyleOf(p.kind);
    font.setPixelSize(std::max(7, d * 11 / 20));
    painter.setFont(font);
    painter.setPen(style.outline ? QColor(Qt::black) : QColor(Qt::white));
    // A triangle's room is in its lower part.
    const double down = style.shape == MarkerShape::kTriangleUp ? d * 0.15 : 0;
    painter.drawText(QRectF(centre.x() - d / 2.0, centre.y() - d / 2.0 + down, d, d),
                     Qt::AlignCenter, Latin(KindPrefix(p.kind)));
  }
}

void PaintHomes(const MapScene& s, QPainter& painter, const QRectF& area) {
  // Each race's home: a thin ring clear of its marker, so that the shape still reads; the
  // chosen race's in its colour and thicker.
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setBrush(Qt::NoBrush);
  const double r = HomeWorldDiameter(s.scale) / 2.0 + 3;
  for (int race = 1; race <= kRaceCount; ++race) {
    const auto& home = s.homes[race - 1];
    if (!home) continue;
    const Planet& p = s.map->planets[*home];
    const QPointF at = s.ToPixel(p.x, p.y);
    if (!Near(at, area, r + 4)) continue;
    if (race == s.highlight) {
      painter.setPen(QPen(RaceColour(race), 3));
      painter.drawEllipse(at, r + 1.5, r + 1.5);
    } else {
      painter.setPen(QPen(QColor::fromRgb(kRingColour), 1.2));
      painter.drawEllipse(at, r, r);
    }
  }
}

// A race's marker in the legend.
void PaintLegendRace(QPainter& painter, int race, QPointF centre) {
  const QRgb colour = kRaceStyles[race - 1].colour;
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgb(EdgeColour(colour)));
  painter.drawPath(ShapePath(RaceShape(race), centre, 10));
  painter.setBrush(QColor::fromRgb(colour));
  painter.drawPath(ShapePath(RaceShape(race), centre, 8));
}

void PaintLegendKind(QPainter& painter, PlanetKind kind, QPointF centre) {
  const KindStyle style = StyleOf(kind);
  const QColor colour = KindColour(kind);
  if (style.outline) {
    painter.setPen(QPen(colour, 1.2));
    painter.setBrush(Qt::NoBrush);
  } else {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
  }
  painter.drawPath(ShapePath(style.shape, centre, 8));
}

constexpr PlanetKind kLegendKinds[] = {PlanetKind::kSuper, PlanetKind::kBig,
                                       PlanetKind::kNormal, PlanetKind::kRich,
                                       PlanetKind::kTrash,  PlanetKind::kUnknown};

// The legend in its strip beside the map (LegendArea): the races, the kinds of the
// uninhabited planets, the homes' ring and the partners' line.
void PaintLegend(const MapScene& s, QPainter& painter) {
  const QRect box = s.LegendArea();
  if (box.isEmpty()) return;
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1));
  painter.setBrush(QColor(0xF7, 0xF7, 0xF7));
  painter.drawRect(box.adjusted(0, 0, -1, -1));
  QFont font = painter.font();
  font.setPixelSize(11);
  painter.setFont(font);
  const bool side = box.height() > box.width();
  // Races: one a row on the side, six a row along the bottom.
  const int columns = side ? 1 : 6;
  const int column = side ? box.width() - 8 : (box.width() - 8) / 6;
  const int left = box.left() + 6, top = box.top() + 4;
  for (int race = 1; race <= kRaceCount; ++race) {
    const int x = left + ((race - 1) % columns) * column;
    const int y = top + ((race - 1) / columns) * kLegendRow;
    PaintLegendRace(painter, race, QPointF(x + 5, y + kLegendRow / 2.0));
    painter.setPen(Qt::black);
    painter.drawText(QRect(x + 13, y, column - 13, kLegendRow), Qt::AlignVCenter,
                     QString::fromStdString(OwnerName(race)));
  }
  // The kinds, three a row on the side, all in one row along the bottom.
  int y = top + (kRaceCount / columns) * kLegendRow + (side ? 4 : 0);
  const int kindColumns = side ? 3 : 6, kindWidth = side ? 28 : 30;
  for (int i = 0; i < 6; ++i) {
    const int x = left + (i % kindColumns) * kindWidth;
    const int rowTop = y + (i / kindColumns) * kLegendRow;
    PaintLegendKind(painter, kLegendKinds[i], QPointF(x + 4, rowTop + kLegendRow / 2.0));
    painter.setPen(Qt::black);
    painter.drawText(QRect(x + 10, rowTop, kindWidth - 10, kLegendRow), Qt::AlignVCenter,
                     Latin(KindPrefix(kLegendKinds[i])));
  }
  // The ring and the line: below the kinds on the side, after them along the bottom.
  int x = left;
  if (side) {
    y += (6 / kindColumns) * kLegendRow + 4;
  } else {
    x = left + 6 * kindWidth + 12;
  }
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor::fromRgb(kRingColour), 1.2));
  painter.drawEllipse(QPointF(x + 5, y + kLegendRow / 2.0), 5, 5);
  painter.setPen(Qt::black);
  painter.drawText(QRect(x + 14, y, 80, kLegendRow), Qt::AlignVCenter,
                   QString::fromUtf8("родина"));
  if (side) {
    y += kLegendRow;
  } else {
    x += 70;
  }
  QPen partner(QColor(0x30, 0x30, 0x30, 200), 1.5, Qt::DashLine);
  partner.setDashPattern({4, 3});
  painter.setPen(partner);
  painter.drawLine(QPointF(x, y + kLegendRow / 2.0), QPointF(x + 11, y + kLegendRow / 2.0));
  painter.setPen(Qt::black);
  painter.drawText(QRect(x + 14, y, 80, kLegendRow), Qt::AlignVCenter,
                   QString::fromUtf8("пара"));
}

void PaintScaleBar(const MapScene& s, QPainter& painter, const QRect& area) {
  const std::optional<double> length = ScaleBarLength(s.scale);
  if (!length) return;
  const double pixels = *length * s.scale;
  const QString label = QString::number(*length, 'g', 6);
  QFont font = painter.font();
  font.setPixelSize(11);
  painter.setFont(font);
  const int textWidth = painter.fontMetrics().horizontalAdvance(label);
  const QPointF start(area.left() + 10, area.bottom() - 8);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 200));
  painter.drawRect(QRectF(start.x() - 4, start.y() - 20, std::max(pixels, 1.0 * textWidth) + 8, 24));
  painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
  const QPointF end = start + QPointF(pixels, 0);
  painter.drawLine(start, end);
  painter.drawLine(start, start - QPointF(0, 5));
  painter.drawLine(end, end - QPointF(0, 5));
  painter.setPen(QColor(0x20, 0x20, 0x20));
  painter.drawText(QRectF(start.x(), start.y() - 19, pixels, 13), Qt::AlignHCenter, label);
}

}  // namespace

std::optional<double> ScaleBarLength(double scale) {
  if (!(scale > 0) || !std::isfinite(scale)) return std::nullopt;
  // 1, 2 or 5 times a power of ten, about a hundred pixels long.
  const double target = kScaleBarPixels / scale;
  if (!std::isfinite(target)) return std::nullopt;
  const double power = std::pow(10.0, std::floor(std::log10(target)));
  double best = power;
  for (double step : {2.0, 5.0, 10.0}) {
    if (step * power <= target * 1.5) best = step * power;
  }
  if (!std::isfinite(best) || best <= 0) return std::nullopt;
  return best;
}

QPointF MapScene::ToPixel(double x, double y) const {
  return QPointF(offset.x() + scale * x, offset.y() + scale * y);
}

QRect MapScene::LegendArea() const {
  if (!map || !legend) return {};
  if (size.width() >= size.height()) {
    return QRect(size.width() - kLegendWidth, 0, kLegendWidth, size.height());
  }
  const int height = kLegendBottomRows * kLegendRow + 8;
  return QRect(0, size.height() - height, size.width(), height);
}

QRect MapScene::MapArea() const {
  const QRect whole(QPoint(0, 0), size);
  const QRect legend = LegendArea();
  if (legend.isEmpty()) return whole;
  if (legend.top() == 0) return whole.adjusted(0, 0, -legend.width(), 0);
  return whole.adjusted(0, 0, 0, -legend.height());
}

QImage MapScene::RenderImage() const {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  Render(painter, false);
  return image;
}

void MapScene::Render(QPainter& painter, bool vector) const {
  painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  const QRect area = MapArea();
  PaintFrame(*this, painter, area);
  if (map) {
    painter.save();
    painter.setClipRect(area);
    PaintHighlight(*this, painter, area);
    if (vector && map->planets.size() <= kVectorPlanetLimit) {
      PaintPlanetShapes(*this, painter, area);
    } else {
      QImage layer(size, QImage::Format_ARGB32_Premultiplied);
      layer.fill(Qt::transparent);
      PaintPlanetRaster(*this, layer, area);
      painter.drawImage(0, 0, layer);
    }
    PaintKindLetters(*this, painter, area);
    PaintHomes(*this, painter, area);
    painter.restore();
    PaintScaleBar(*this, painter, area);
  }
  PaintLegend(*this, painter);
}

}  // namespace quarnel
