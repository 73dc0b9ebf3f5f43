#include "ui/planet_tooltip.h"

#include <cmath>
#include <string_view>

#include "text/cp1251.h"
#include "text/text.h"

namespace quarnel {
namespace {

const QString kEllipsis = QString::fromUtf8("…");

// A coordinate, size or resources as the report writes it, or in exponent form where that
// would take more than a line (1e308 written out has 309 digits).
QString Number(double value) {
  if (std::isfinite(value) && std::fabs(value) < 1e12) {
    return QString::fromStdString(RealToText(value, 2));
  }
  return QString::number(value, 'g', 6);
}

QString KindText(PlanetKind kind) {
  switch (kind) {
    case PlanetKind::kHomeWorld:
      return QString::fromUtf8("HW, родной мир");
    case PlanetKind::kDaughterWorld:
      return QString::fromUtf8("DW, дочерний мир");
    case PlanetKind::kSuper:
      return QString::fromUtf8("S, Super");
    case PlanetKind::kBig:
      return QString::fromUtf8("B, Big");
    case PlanetKind::kNormal:
      return QString::fromUtf8("N, Normal");
    case PlanetKind::kRich:
      return QString::fromUtf8("R, Rich");
    case PlanetKind::kTrash:
      return QString::fromUtf8("T, Trash");
    case PlanetKind::kUnknown:
      break;
  }
  return QString::fromUtf8("неизвестный");
}

// The name's first characters only are converted: Windows-1251 has a byte for a character.
QString NameText(std::string_view name) {
  const bool cut = name.size() > static_cast<std::size_t>(kTooltipNameLength);
  QString text = QString::fromStdString(Cp1251ToUtf8(name.substr(0, kTooltipNameLength)));
  return cut ? text + kEllipsis : text;
}

}  // namespace

QString PlanetTooltip(const Map& map, std::size_t planet, bool home) {
  if (planet >= map.planets.size()) return {};
  const Planet& p = map.planets[planet];
  QString owner = QString::fromStdString(OwnerName(p.owner));
  if (home) owner += QString::fromUtf8(" (родина)");
  const QString text =
      QString::fromUtf8(
          "№ %1\nX: %2   Y: %3\nИмя: %4\nВид: %5\nРазмер: %6   Ресурсы: %7\nВладелец: %8")
          .arg(p.number)
          .arg(Number(p.x), Number(p.y), NameText(map.Name(p)), KindText(p.kind), Number(p.size),
               Number(p.resources), owner);
  if (text.size() <= kTooltipLength) return text;
  return text.left(kTooltipLength - 1) + kEllipsis;
}

}  // namespace quarnel
