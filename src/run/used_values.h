// What a run really used: each value as read back from the settings file, beside the text
// typed into its field, with the fields whose text could not be read (and so fell back to a
// default) marked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run/run.h"
#include "settings/settings.h"

namespace quarnel {

// Why a field's text gave way to a default.
enum class Fallback {
  kNone,        // the text was read
  kNotANumber,  // not a number: the size, Rc or Kc default
  kOutOfRange,  // a size whose whole part does not fit 32 bits: the size default
  kBlank,       // a blank game name: kBlankGameName
};

// One value of a run. Texts are UTF-8.
struct UsedValue {
  std::string_view caption;  // "Размер карты", "Коэфф.", "HW", …
  std::string typed;         // the field's text (a count: its integer)
  std::string used;          // the value as the settings file holds it: "300", "25.00", "0.7000"
  Fallback fallback = Fallback::kNone;
  // The value used is not the one the text spells (a size cut to its whole part, Rc to two
  // decimals, Kc to four), though the text was read.
  bool differs = false;
};

using UsedValues = std::vector<UsedValue>;

// The eleven values of a run in the order of the form (size, name, Rc, Kc, then the counts
// HW, DW, Normal, Super, Big, Rich, Trash): `typed` the fields as the run read them,
// `readBack` the values it read back from the settings file and worked with.
UsedValues DescribeUsedValues(const RunFields& typed, const Settings& readBack);

// The value as a line for the user:
//   "Размер карты: 300"
//   "Размер карты: 300 (введено «300.9»)"            when differs
//   "Коэфф.: «0,5» — не число, взято 0.7000"          on a fallback
//   "Размер карты: «1e12» — вне диапазона, взято 300"
//   "Имя партии: «» — пусто, взято kesmor1"
std::string UsedValueText(const UsedValue& value);

// Why a run with the values `used` made no planet, a line for each cause, UTF-8; empty when
// it made planets:
//   "Размер кластера 10 меньше 20: планеты не созданы"
//   "HW 0 и DW 0: нет ни родных, ни дочерних миров, планеты не созданы"
std::vector<std::string> EmptyMapTexts(const Settings& used);

// The placements of a run that kept no spacing beside the estimate made before the run:
//   "Без интервала: 3 (ожидалось около 5)"
std::string UnspacedText(std::int64_t unspaced, double estimated);

}  // namespace quarnel
