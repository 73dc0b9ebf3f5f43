/*
 * Turns the outcome of a run into Russian lines for the user. DescribeUsedValues sets each typed
 * field beside the value read back and marks it as read, changed or replaced by a default;
 * UsedValueText then words one such value. The other two functions word why a map has no planets
 * and how many placements kept no spacing. Comparisons use the field's own bytes, and texts become
 * UTF-8 only for display.
 */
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

// Marks text that is no number. NaN equals nothing, itself included, so it has to be tested with
// std::isnan.
constexpr double kNotRead = std::numeric_limits<double>::quiet_NaN();

// A number's field: its text, the value used as the file holds it.
UsedValue NumberValue(const SettingsField& field, const RunFields& typed,
                      const Settings& readBack) {
  const std::string& text = typed[field.id];
  UsedValue v{field.caption, Cp1251ToUtf8(text), StoredText(readBack, field)};
  const double used = NumberOf(readBack, field);
  if (field.form == ValueForm::kCount) {
    // A count gets no fallback here, only differs. The cast loses nothing, as a double holds every
    // 32-bit integer exactly.
    v.differs = ParseInt32(text) != static_cast<std::int32_t>(used);
    return v;
  }
  const double spelled = TextToReal(text, kNotRead);
  if (std::isnan(spelled)) {
    v.fallback = Fallback::kNotANumber;
  } else if (field.form == ValueForm::kSize && std::trunc(spelled) != field.defaultNumber &&
             !WholeInt32(spelled)) {
    // The size: a number whose whole part fits 32 bits, else the default.
    v.fallback = Fallback::kOutOfRange;
  } else {
    // Set only for text that was read: a size of "300.9" spells 300.9 but is used as 300, so it
    // differs.
    v.differs = spelled != used;
  }
  return v;
}

// The game name: blank gives kBlankGameName.
UsedValue TextValue(const SettingsField& field, const RunFields& typed, const Settings& readBack) {
  const std::string& text = typed[field.id];
  UsedValue v{field.caption, Cp1251ToUtf8(text), Cp1251ToUtf8(readBack.*field.text)};
  const std::string trimmed = TrimSpaces(text);
  if (trimmed.empty()) {
    v.fallback = Fallback::kBlank;
  } else {
    // Both sides are Windows-1251 bytes. Spaces around the name are no difference, though typed
    // still shows them.
    v.differs = trimmed != readBack.*field.text;
  }
  return v;
}

}  // namespace

UsedValues DescribeUsedValues(const RunFields& typed, const Settings& readBack) {
  UsedValues values;
  for (const setting::Id id : kFormOrder) {
    const SettingsField& field = FieldOf(id);
    values.push_back(field.form == ValueForm::kText ? TextValue(field, typed, readBack)
                                                    : NumberValue(field, typed, readBack));
  }
  return values;
}

std::string UsedValueText(const UsedValue& value) {
  std::string text(value.caption);
  text += ": ";
  // Extends a copy of text, which by the time of the call holds the caption and ": ".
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
    // Any value without a case above would also leave the switch and be worded as text that was
    // read.
    case Fallback::kNone:
      break;
  }
  text += value.used;
  if (value.differs) text += " (введено «" + value.typed + "»)";
  return text;
}

std::vector<std::string> EmptyMapTexts(const Settings& used) {
  // The two causes are tested separately, so a run can get both lines.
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
  return "Без интервала: " + std::to_string(unspaced) + " (ожидалось около " +
         RealToText(estimated, 0) + ")";
}

}  // namespace quarnel
