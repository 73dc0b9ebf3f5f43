// The eleven run parameters as a plain value, and the one table that describes each of them:
// its key in the settings file, its member, its text forms, its default, its captions.
// Everything that reads, writes, shows or takes the values goes through this table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarnel {

// The value of each parameter when the settings file, or its key, is missing.
inline constexpr std::int32_t kDefaultSizeMap = 300;
inline constexpr double kDefaultRc = 25.0;
inline constexpr double kDefaultKc = 0.7;
inline constexpr const char* kDefaultNameGame = "Kesmor1";
inline constexpr std::int32_t kDefaultCountHW = 1;
inline constexpr std::int32_t kDefaultCountDW = 2;
inline constexpr std::int32_t kDefaultCountS = 1;
inline constexpr std::int32_t kDefaultCountB = 2;
inline constexpr std::int32_t kDefaultCountN = 3;
inline constexpr std::int32_t kDefaultCountR = 2;
inline constexpr std::int32_t kDefaultCountT = 5;

// The run parameters, one field per key; a fresh record holds the defaults.
struct Settings {
  std::int32_t SizeMap = kDefaultSizeMap;
  double Rc = kDefaultRc;
  double Kc = kDefaultKc;
  std::string NameGame = kDefaultNameGame;
  std::int32_t CountHW = kDefaultCountHW;
  std::int32_t CountDW = kDefaultCountDW;
  std::int32_t CountS = kDefaultCountS;
  std::int32_t CountB = kDefaultCountB;
  std::int32_t CountN = kDefaultCountN;
  std::int32_t CountR = kDefaultCountR;
  std::int32_t CountT = kDefaultCountT;
};

// Each parameter by name, numbered in the settings file's order (the index into
// kSettingsFields).
namespace setting {
enum Id : std::size_t { NameGame, SizeMap, Rc, Kc, CountHW, CountDW, CountS, CountB, CountN,
                        CountR, CountT };
}  // namespace setting

inline constexpr std::size_t kSettingsCount = 11;

// How a parameter is written and read.
enum class ValueForm {
  kText,   // written as it is; read as the line's text
  kSize,   // written as a decimal integer; read as a real, of which the whole part is kept
  kReal,   // written with `decimals` decimals; read as a real
  kCount,  // written and read as a decimal integer
};

struct SettingsField {
  setting::Id id;
  std::string_view key;  // in the settings file
  ValueForm form;
  int decimals;       // a real's decimals in the settings file
  int shownDecimals;  // a real's decimals in the window's field
  // The member of Settings that holds it: `text` for kText, `real` for kReal, `whole` for
  // the others.
  std::string Settings::*text;
  double Settings::*real;
  std::int32_t Settings::*whole;
  // The default (kDefault…): defaultText for kText, defaultNumber for the others.
  std::string_view defaultText;
  double defaultNumber;
  std::string_view caption;  // in the list of the values a run used (UTF-8)
  std::string_view option;   // quarnel-cli generate's option for it
  std::string_view help;     // that option's help
};

// The eleven parameters in the settings file's order.
inline constexpr std::array<SettingsField, kSettingsCount> kSettingsFields = {{
    {setting::NameGame, "NameGame", ValueForm::kText, 0, 0, &Settings::NameGame, nullptr, nullptr,
     kDefaultNameGame, 0, "Имя партии", "--name", "Game name, UTF-8 (also names the report)"},
    {setting::SizeMap, "SizeMap", ValueForm::kSize, 0, 0, nullptr, nullptr, &Settings::SizeMap,
     "", kDefaultSizeMap, "Размер карты", "--size", "Map size (its whole part is used)"},
    {setting::Rc, "Rc", ValueForm::kReal, 2, 2, nullptr, &Settings::Rc, nullptr, "", kDefaultRc,
     "Размер кластера", "--rc", "Cluster size (kept with two decimals)"},
    {setting::Kc, "Kc", ValueForm::kReal, 4, 3, nullptr, &Settings::Kc, nullptr, "", kDefaultKc,
     "Коэфф.", "--kc", "Pair coefficient (kept with four decimals)"},
    {setting::CountHW, "CountHW", ValueForm::kCount, 0, 0, nullptr, nullptr, &Settings::CountHW,
     "", kDefaultCountHW, "HW", "--hw", "Home worlds per race"},
    {setting::CountDW, "CountDW", ValueForm::kCount, 0, 0, nullptr, nullptr, &Settings::CountDW,
     "", kDefaultCountDW, "DW", "--dw", "Daughter worlds per race"},
    {setting::CountS, "CountS", ValueForm::kCount, 0, 0, nullptr, nullptr, &Settings::CountS, "",
     kDefaultCountS, "Super", "--super", "Super planets per race"},
    {setting::CountB, "CountB", ValueForm::kCount, 0, 0, nullptr, nullptr, &Settings::CountB, "",
     kDefaultCountB, "Big", "--big", "Big planets per race"},
    {setting::CountN, "CountN", ValueForm::kCount, 0, 0, nullptr, nullptr, &Settings::CountN, "",
     kDefaultCountN, "Normal", "--normal", "Normal planets per race"},
    {setting::CountR, "CountR", ValueForm::kCount, 0, 0, nullptr, nullptr, &Settings::CountR, "",
     kDefaultCountR, "Rich", "--rich", "Rich planets per race"},
    {setting::CountT, "CountT", ValueForm::kCount, 0, 0, nullptr, nullptr, &Settings::CountT, "",
     kDefaultCountT, "Trash", "--trash", "Trash planets per race"},
}};

// The order of the window's form (size, name, Rc, Kc, then HW, DW, Normal, Super, Big, Rich,
// Trash), which the list of the values a run used keeps too.
inline constexpr std::array<setting::Id, kSettingsCount> kFormOrder = {
    setting::SizeMap, setting::NameGame, setting::Rc,     setting::Kc,
    setting::CountHW, setting::CountDW,  setting::CountN, setting::CountS,
    setting::CountB,  setting::CountR,   setting::CountT};

// The order of quarnel-cli's options (size, rc, kc, name, then the counts in the file's order).
inline constexpr std::array<setting::Id, kSettingsCount> kOptionOrder = {
    setting::SizeMap, setting::Rc,     setting::Kc,     setting::NameGame,
    setting::CountHW, setting::CountDW, setting::CountS, setting::CountB,
    setting::CountN,  setting::CountR,  setting::CountT};

// The field of a parameter.
constexpr const SettingsField& FieldOf(setting::Id id) { return kSettingsFields[id]; }

// The value of a kSize or kCount field, or of a kReal field (a whole value as a real).
double NumberOf(const Settings& settings, const SettingsField& field);
// Sets a kSize or kCount field (the number converted) or a kReal field.
void SetNumber(Settings& settings, const SettingsField& field, double value);
// The field's value copied from `from` into `to`.
void CopyValue(const Settings& from, Settings& to, const SettingsField& field);

// The text the settings file holds for the field's value: the text itself, a decimal integer,
// or a real with the field's decimals.
std::string StoredText(const Settings& settings, const SettingsField& field);

// The whole part of value when it is finite and fits 32 bits (how a map size is read), else
// nullopt.
std::optional<std::int32_t> WholeInt32(double value);

// The text the window's field shows for the value: as stored, but a real with the field's
// shownDecimals.
std::string ShownText(const Settings& settings, const SettingsField& field);

// The default's shortest text: "Kesmor1", "300", "25", "0.7".
std::string DefaultShortText(const SettingsField& field);

}  // namespace quarnel
