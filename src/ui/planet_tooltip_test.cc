/*
 * Builds one small map and compares whole tooltips with their expected text, covering a home
 * planet, uninhabited ones, an overlong name, huge coordinates and Cyrillic letters.
 */
#include "ui/planet_tooltip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "testing/map_builder.h"

namespace quarnel {
namespace {

using testing::AddPlanet;

TEST(PlanetTooltipTest, LabelsTheFieldsAndStaysShort) {
  Map map;
  map.size = 300;
  AddPlanet(map, 3, "HW-6644-92", 92.5, 57.5, 1000, 10);
  AddPlanet(map, 0, "S-0100-10", -17.5, 0, 2500.25, 3.5);
  // The tooltip keeps 60 characters of it, Q and 59 x, before the ellipsis.
  AddPlanet(map, 0, "Q" + std::string(5 << 20, 'x'), 1, 2);  // a name of 5 MB
  // 1e308 is past the 1e12 limit for plain digits, so the exponent form is expected.
  AddPlanet(map, 0, "T-1", 1e308, -1e308);
  AddPlanet(map, 0, "\xC7\xE2\xE5\xE7\xE4\xE0", 1, 1);  // "Звезда" in Windows-1251
  const struct {
    std::size_t planet;
    bool home;
    const char* expected;
  } cases[] = {
      {0, true,
       "№ 1\nX: 92.50   Y: 57.50\nИмя: HW-6644-92\nВид: HW, родной мир\n"
       "Размер: 1000.00   Ресурсы: 10.00\nВладелец: Race003 (родина)"},
      {1, false,
       "№ 2\nX: -17.50   Y: 0.00\nИмя: S-0100-10\nВид: S, Super\n"
       "Размер: 2500.25   Ресурсы: 3.50\nВладелец: Uninhabited"},
      {2, false,
       "№ 3\nX: 1.00   Y: 2.00\nИмя: Q"
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx…\n"
       "Вид: неизвестный\nРазмер: 0.00   Ресурсы: 0.00\nВладелец: Uninhabited"},
      {3, false,
       "№ 4\nX: 1e+308   Y: -1e+308\nИмя: T-1\nВид: T, Trash\n"
       "Размер: 0.00   Ресурсы: 0.00\nВладелец: Uninhabited"},
      {4, false,
       "№ 5\nX: 1.00   Y: 1.00\nИмя: Звезда\nВид: неизвестный\n"
       "Размер: 0.00   Ресурсы: 0.00\nВладелец: Uninhabited"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.planet);
    const QString text = PlanetTooltip(map, c.planet, c.home);
    EXPECT_EQ(text.toStdString(), c.expected);
    // QString counts UTF-16 units, so a Cyrillic letter is one here though it takes two bytes in
    // the UTF-8 text compared above.
    EXPECT_LE(text.size(), kTooltipLength);
  }
  // The map holds planets 0 to 4, so 5 is the first index out of range.
  EXPECT_TRUE(PlanetTooltip(map, 5, false).isEmpty());
}

}  // namespace
}  // namespace quarnel
