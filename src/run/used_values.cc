#include "run/used_values.h"

#include <cmath>
#include <limits>
#include <string>

#include "mapgen/cluster.h"
#include "mapgen/forecast.h"
#include "text/cp1251.h"
#include "text/text.h"

namespace quarnel {
namespace {

constexpr double kNotRead = std::numeric_limits<double>::quiet_NaN();

// A real field: its text, the value used as the file holds it with `decimals`.
UsedValue RealValue(std::string_view caption, const std::string& text, double used, int decimals) {
  UsedValue v{caption, Cp1251ToUtf8(text), RealToText(used, decimals)};
  const double spelled = TextToReal(text, kNotRead);
  if (std::isnan(spelled)) {
    v.fallback = Fallback::kNotANumber;
  } else {
    v.differs = spelled != used;
  }
  return v;
}

UsedValue CountValue(std::string_view caption, std::int32_t typed, std::int32_t used) {
  return {caption, std::to_string(typed), std::to_string(used), Fallback::kNone, typed != used};
}

}  // namespace

UsedValues DescribeUsedValues(const RunFields& typed, const Settings& readBack) {
  UsedValues values;

  // The size: a number whose whole part fits 32 bits, else the default.
  UsedValue size{"Размер карты", Cp1251ToUtf8(typed.edit1), std::to_string(readBack.SizeMap)};
  const double spelled = TextToReal(typed.edit1, kNotRead);
  if (std::isnan(spelled)) {
    size.fallback = Fallback::kNotANumber;
  } else if (std::trunc(spelled) != kDefaultSizeMap &&
             SettingsFromFields(typed).SizeMap == kDefaultSizeMap) {
    size.fallback = Fallback::kOutOfRange;
  } else {
    size.differs = spelled != readBack.SizeMap;
  }
  values.push_back(size);

  UsedValue name{"Имя партии", Cp1251ToUtf8(typed.edit4), Cp1251ToUtf8(readBack.NameGame)};
  const std::string trimmed = TrimSpaces(typed.edit4);
  if (trimmed.empty()) {
    name.fallback = Fallback::kBlank;
  } else {
    name.differs = trimmed != readBack.NameGame;
  }
  values.push_back(name);

  values.push_back(RealValue("Размер кластера", typed.edit2, readBack.Rc, 2));
  values.push_back(RealValue("Коэфф.", typed.edit3, readBack.Kc, 4));
  values.push_back(CountValue("HW", typed.countHW, readBack.CountHW));
  values.push_back(CountValue("DW", typed.countDW, readBack.CountDW));
  values.push_back(CountValue("Normal", typed.countN, readBack.CountN));
  values.push_back(CountValue("Super", typed.countS, readBack.CountS));
  values.push_back(CountValue("Big", typed.countB, readBack.CountB));
  values.push_back(CountValue("Rich", typed.countR, readBack.CountR));
  values.push_back(CountValue("Trash", typed.countT, readBack.CountT));
  return values;
}

std::string UsedValueText(const UsedValue& value) {
  std::string text(value.caption);
  text += ": ";
  const auto fallback = [&](const char* why) {
    return text + "«" + value.typed + "» — " + why + ", взято " + value.used;
  };
  switch (value.fallback) {
    case Fallback::kNotANumber:
      return fallback("не число");
    case Fallback::kOutOfRange:
      return fallback("вне диапазона");
    case Fallback::kBlank:
      return fallback("пусто");
    case Fallback::kNone:
      break;
  }
  text += value.used;
  if (value.differs) text += " (введено «" + value.typed + "»)";
  return text;
}

std::vector<std::string> EmptyMapTexts(const Settings& used) {
  const EmptyMapCauses causes = WhyNoPlanets(used);
  std::vector<std::string> texts;
  if (causes.clusterTooSmall) {
    texts.push_back("Размер кластера " + RealToShortText(used.Rc, 2) + " меньше " +
                    RealToShortText(MinClusterSize, 2) + ": планеты не созданы");
  }
  if (causes.noWorlds) {
    texts.push_back("HW " + std::to_string(used.CountHW) + " и DW " + std::to_string(used.CountDW) +
                    ": нет ни родных, ни дочерних миров, планеты не созданы");
  }
  return texts;
}

std::string UnspacedText(std::int64_t unspaced, double estimated) {
  return "Размещено без интервала: " + std::to_string(unspaced) + " (ожидалось около " +
         RealToText(estimated, 0) + ")";
}

}  // namespace quarnel
