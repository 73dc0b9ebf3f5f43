/*
 * Checks the texts that tell a user which value a run used for each form field and why a map has
 * no planets. One helper gets the values read back by conversion alone, another from a whole run
 * in a temporary folder. Both pass them on with the typed fields, because a line depends on the
 * two together: the value comes from what was read back, the quoted text from what was typed.
 */
#include "run/used_values.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "run/run.h"
#include "testing/run_fakes.h"
#include "testing/temp_dir.h"

namespace quarnel {
namespace {

using testing::DefaultFields;
using testing::PathsIn;
using testing::TempDir;

std::vector<std::string> Lines(const RunFields& fields, const Settings& readBack) {
  std::vector<std::string> lines;
  for (const UsedValue& v : DescribeUsedValues(fields, readBack)) {
    lines.push_back(UsedValueText(v));
  }
  return lines;
}

// The lines of `fields` with the values a run reads back (the file's encodings).
std::vector<std::string> LinesOfFields(const RunFields& fields) {
  return Lines(fields, AsStored(SettingsFromFields(fields)));
}

// The lines of a whole run of `fields`, from the values it read back.
std::vector<std::string> LinesOfRun(const RunFields& fields) {
  // The run's paths lie in this folder, so it has to outlive the run.
  TempDir dir;
  const RunOutcome outcome = Button2Run(fields, PathsIn(dir.Folder()), RealFileSystem());
  return Lines(fields, outcome.used);
}

TEST(UsedValuesTest, FallbacksAreMarkedWithTheTypedText) {
  // After a value that is no fallback, the typed text is repeated where its number differs: "25"
  // prints as 25.00 without a note, "25.456" as 25.46 with one. Sizes are cut toward zero, so
  // "-20.5" gives -20, not -21. "1e999" counts as no number, but "1e12" is a number outside the
  // size's range.
  struct {
    const char *edit1, *edit2, *edit3, *edit4;
    std::size_t at;  // the value's place in the list
    const char* expected;
  } cases[] = {
      {"300", "25", "0,5", "Kesmor1", 3, "Коэфф.: «0,5» — не число, взято 0.7000"},
      {"300", "25", "0.71234", "Kesmor1", 3, "Коэфф.: 0.7123 (введено «0.71234»)"},
      {"300", "25", "1e999", "Kesmor1", 3, "Коэфф.: «1e999» — не число, взято 0.7000"},
      {"300", "25", "0.7", "Kesmor1", 3, "Коэфф.: 0.7000"},
      // A size cut to its whole part is no fallback, but the difference is shown.
      {"300.9", "25", "0.7", "Kesmor1", 0, "Размер карты: 300 (введено «300.9»)"},
      {" 300 ", "25", "0.7", "Kesmor1", 0, "Размер карты: 300"},
      {"-20.5", "25", "0.7", "Kesmor1", 0, "Размер карты: -20 (введено «-20.5»)"},
      {"abc", "25", "0.7", "Kesmor1", 0, "Размер карты: «abc» — не число, взято 300"},
      {"", "25", "0.7", "Kesmor1", 0, "Размер карты: «» — не число, взято 300"},
      {"1e12", "25", "0.7", "Kesmor1", 0, "Размер карты: «1e12» — вне диапазона, взято 300"},
      {"300.5", "25", "0.7", "Kesmor1", 0, "Размер карты: 300 (введено «300.5»)"},
      {"300", "25.456", "0.7", "Kesmor1", 2, "Размер кластера: 25.46 (введено «25.456»)"},
      {"300", "x", "0.7", "Kesmor1", 2, "Размер кластера: «x» — не число, взято 25.00"},
      {"300", "25", "0.7", "Kesmor1", 2, "Размер кластера: 25.00"},
      {"300", "25", "0.7", "", 1, "Имя партии: «» — пусто, взято kesmor1"},
      {"300", "25", "0.7", "   ", 1, "Имя партии: «   » — пусто, взято kesmor1"},
      {"300", "25", "0.7", "  my game ", 1, "Имя партии: my game"},
      {"300", "25", "0.7", "\xC8\xE3\xF0\xE0 \xB9 1", 1, "Имя партии: Игра № 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.edit1) + " | " + c.edit2 + " | " + c.edit3 + " | " + c.edit4);
    RunFields fields = DefaultFields();
    fields[setting::SizeMap] = c.edit1;
    fields[setting::Rc] = c.edit2;
    fields[setting::Kc] = c.edit3;
    fields[setting::NameGame] = c.edit4;
    const std::vector<std::string> lines = LinesOfFields(fields);
    // Stops the test on a wrong count, since c.at could otherwise index past the end of a short
    // list.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[c.at], c.expected);
  }
}

TEST(UsedValuesTest, ARunGivesBackEveryValueInTheFormsOrder) {
  testing::Counts counts;
  counts.t = -3;
  RunFields fields = DefaultFields(counts);
  fields[setting::Kc] = "0,5";
  // ElementsAre pins both the order and the number of lines, so a value added to the list needs
  // its line here too.
  EXPECT_THAT(
      LinesOfRun(fields),
      ::testing::ElementsAre("Размер карты: 300", "Имя партии: Kesmor1", "Размер кластера: 25.00",
                             "Коэфф.: «0,5» — не число, взято 0.7000", "HW: 1", "DW: 2",
                             "Normal: 3", "Super: 1", "Big: 2", "Rich: 2", "Trash: -3"));
}

TEST(UsedValuesTest, AValueTheFileGaveBackOtherwiseIsShownWithTheTypedText) {
  // The values read back are what counts, also when the file did not keep a typed value.
  RunFields fields = DefaultFields();
  // Starts from the values the fields themselves give, so the two changes below are the only
  // differences to report.
  Settings readBack = SettingsFromFields(fields);
  readBack.CountHW = 4;
  readBack.NameGame = "other";
  const auto values = DescribeUsedValues(fields, readBack);
  EXPECT_EQ(UsedValueText(values[4]), "HW: 4 (введено «1»)");
  EXPECT_EQ(UsedValueText(values[1]), "Имя партии: other (введено «Kesmor1»)");
  // The typed "1" was valid, so a different value read back gets a note but no fallback mark.
  EXPECT_EQ(values[4].fallback, Fallback::kNone);
}

// The size limit is strict: 20 gives no text, 19.99 does. The other reason needs both counts at
// zero or below: 0 and -2 give a text, 0 and 1 do not. When both hold, both are told, the size
// first.
TEST(UsedValuesTest, AnEmptyMapIsToldWhy) {
  struct {
    Settings used;
    std::vector<std::string> expected;
  } cases[] = {
      {Settings{}, {}},
      {Settings{.Rc = 20}, {}},
      {Settings{.Rc = 10}, {"Размер кластера 10 меньше 20: планеты не созданы"}},
      {Settings{.Rc = 19.99}, {"Размер кластера 19.99 меньше 20: планеты не созданы"}},
      {Settings{.Rc = 19.9}, {"Размер кластера 19.9 меньше 20: планеты не созданы"}},
      {Settings{.CountHW = 0, .CountDW = -2},
       {"HW 0 и DW -2: нет ни родных, ни дочерних миров, планеты не созданы"}},
      {Settings{.CountHW = 0, .CountDW = 1}, {}},
      {Settings{.Rc = 5, .CountHW = 0, .CountDW = 0},
       {"Размер кластера 5 меньше 20: планеты не созданы",
        "HW 0 и DW 0: нет ни родных, ни дочерних миров, планеты не созданы"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.used.Rc) + " " + std::to_string(c.used.CountHW) + " " +
                 std::to_string(c.used.CountDW));
    EXPECT_EQ(EmptyMapTexts(c.used), c.expected);
  }
  // The expected number is rounded to a whole one, a half upward: 4.5 shows as 5.
  EXPECT_EQ(UnspacedText(3, 4.5), "Без интервала: 3 (ожидалось около 5)");
  EXPECT_EQ(UnspacedText(0, 0.2), "Без интервала: 0 (ожидалось около 0)");
}

}  // namespace
}  // namespace quarnel
