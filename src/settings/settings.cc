#include "settings/settings.h"

#include <cmath>
#include <limits>

#include "settings/ini.h"
#include "text/text.h"

namespace quarnel {
namespace {

// The map size is stored as an integer but read as a real, truncated toward zero. A value
// whose whole part does not fit 32 bits (or that is not finite) gives the default.
std::int32_t ReadSizeMap(const std::string& path, std::int32_t fallback) {
  const double whole = std::trunc(IniReadReal(path, kSettingsSection, "SizeMap", fallback));
  if (!std::isfinite(whole) || whole < std::numeric_limits<std::int32_t>::min() ||
      whole > std::numeric_limits<std::int32_t>::max()) {
    return fallback;
  }
  return static_cast<std::int32_t>(whole);
}

}  // namespace

std::string SettingsPath(const std::string& programFolder) {
  return programFolder + kSettingsFileName;
}

Settings LoadSettings(const std::string& programFolder) {
  const std::string path = SettingsPath(programFolder);
  const Settings defaults;
  Settings s;
  s.SizeMap = ReadSizeMap(path, defaults.SizeMap);
  s.Rc = IniReadReal(path, kSettingsSection, "Rc", defaults.Rc);
  s.Kc = IniReadReal(path, kSettingsSection, "Kc", defaults.Kc);
  s.NameGame = IniReadText(path, kSettingsSection, "NameGame", defaults.NameGame);
  s.CountHW = IniReadInt(path, kSettingsSection, "CountHW", defaults.CountHW);
  s.CountDW = IniReadInt(path, kSettingsSection, "CountDW", defaults.CountDW);
  s.CountS = IniReadInt(path, kSettingsSection, "CountS", defaults.CountS);
  s.CountB = IniReadInt(path, kSettingsSection, "CountB", defaults.CountB);
  s.CountN = IniReadInt(path, kSettingsSection, "CountN", defaults.CountN);
  s.CountR = IniReadInt(path, kSettingsSection, "CountR", defaults.CountR);
  s.CountT = IniReadInt(path, kSettingsSection, "CountT", defaults.CountT);
  return s;
}

void StoreSettings(const std::string& programFolder, const Settings& settings) {
  const std::string path = SettingsPath(programFolder);
  IniWriteText(path, kSettingsSection, "NameGame", settings.NameGame);
  IniWriteInt(path, kSettingsSection, "SizeMap", settings.SizeMap);
  IniWriteText(path, kSettingsSection, "Rc", RealToText(settings.Rc, 2));
  IniWriteText(path, kSettingsSection, "Kc", RealToText(settings.Kc, 4));
  IniWriteInt(path, kSettingsSection, "CountHW", settings.CountHW);
  IniWriteInt(path, kSettingsSection, "CountDW", settings.CountDW);
  IniWriteInt(path, kSettingsSection, "CountS", settings.CountS);
  IniWriteInt(path, kSettingsSection, "CountB", settings.CountB);
  IniWriteInt(path, kSettingsSection, "CountN", settings.CountN);
  IniWriteInt(path, kSettingsSection, "CountR", settings.CountR);
  IniWriteInt(path, kSettingsSection, "CountT", settings.CountT);
}

}  // namespace quarnel
