#include "settings/settings.h"

#include <memory>
#include <string>
#include <vector>

#include "settings/ini.h"
#include "text/text.h"

namespace quarnel {
namespace {

// The map size is stored as an integer but read as a real, truncated toward zero. A value
// whose whole part does not fit 32 bits (or that is not finite) gives the default.
std::int32_t SizeMapFromReal(double value, std::int32_t fallback) {
  return WholeInt32(value).value_or(fallback);
}

// The folder of a settings file's path, ending in "/" ("./" for a bare name): the folder
// whose lock the record operations hold.
std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// One key of the file at path read by its field's form into s; the default when missing or
// unusable.
void ReadField(const std::string& path, const SettingsField& field, Settings& s,
               FileSystem& files) {
  const auto fallback = static_cast<std::int32_t>(field.defaultNumber);
  switch (field.form) {
    case ValueForm::kText:
      s.*field.text = IniReadText(path, kSettingsSection, field.key, field.defaultText, files);
      return;
    case ValueForm::kSize:
      s.*field.whole = SizeMapFromReal(
          IniReadReal(path, kSettingsSection, field.key, field.defaultNumber, files), fallback);
      return;
    case ValueForm::kReal:
      s.*field.real = IniReadReal(path, kSettingsSection, field.key, field.defaultNumber, files);
      return;
    case ValueForm::kCount:
      s.*field.whole = IniReadInt(path, kSettingsSection, field.key, fallback, files);
      return;
  }
}

// The record operations of the file at path without the folder lock, which their callers
// hold.
Settings LoadUnlocked(const std::string& path, FileSystem& files) {
  Settings s;
  for (const SettingsField& field : kSettingsFields) ReadField(path, field, s, files);
  return s;
}

// The eleven keys in the file's order, as one replacement of the file.
void StoreUnlocked(const std::string& path, const Settings& settings, FileSystem& files) {
  std::vector<IniWrite> writes;
  for (const SettingsField& field : kSettingsFields) {
    writes.push_back({field.key, StoredText(settings, field)});
  }
  IniWriteTexts(path, kSettingsSection, writes, files);
}

}  // namespace

std::string SettingsPath(const std::string& programFolder) {
  return programFolder + kSettingsFileName;
}

Settings LoadSettings(const std::string& programFolder, FileSystem& files) {
  return LoadSettingsFile(SettingsPath(programFolder), files);
}

Settings AsStored(const Settings& settings) {
  // Each value as its key writes it, then as LoadSettings reads that text back. The counts are
  // written and read as decimal integers, which every 32-bit value survives.
  Settings s = settings;
  for (const SettingsField& field : kSettingsFields) {
    const std::string read = IniTextAsStored(StoredText(settings, field));
    switch (field.form) {
      case ValueForm::kText:
        s.*field.text = read;
        break;
      case ValueForm::kSize:
        s.*field.whole = SizeMapFromReal(TextToReal(read, field.defaultNumber),
                                         static_cast<std::int32_t>(field.defaultNumber));
        break;
      case ValueForm::kReal:
        s.*field.real = TextToReal(read, field.defaultNumber);
        break;
      case ValueForm::kCount:
        break;
    }
  }
  return s;
}

void StoreSettings(const std::string& programFolder, const Settings& settings, FileSystem& files) {
  const std::unique_ptr<FolderLock> lock = files.LockFolder(programFolder);
  StoreUnlocked(SettingsPath(programFolder), settings, files);
}

Settings StoreAndReloadSettings(const std::string& programFolder, const Settings& settings,
                                FileSystem& files) {
  return StoreAndReloadSettingsFile(SettingsPath(programFolder), settings, files);
}

Settings LoadSettingsFile(const std::string& path, FileSystem& files) {
  const std::unique_ptr<FolderLock> lock = files.LockFolder(FolderOf(path));
  return LoadUnlocked(path, files);
}

Settings StoreAndReloadSettingsFile(const std::string& path, const Settings& settings,
                                    FileSystem& files) {
  const std::unique_ptr<FolderLock> lock = files.LockFolder(FolderOf(path));
  StoreUnlocked(path, settings, files);
  return LoadUnlocked(path, files);
}

}  // namespace quarnel
