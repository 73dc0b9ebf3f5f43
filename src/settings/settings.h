// The settings file Quarnel.ini: the run parameters kept from one start to the next, each
// key read and written as its field in kSettingsFields says.
#pragma once

#include <cstdint>
#include <string>

#include "files/files.h"
#include "values/values.h"

namespace quarnel {

inline constexpr const char* kSettingsFileName = "Quarnel.ini";
inline constexpr const char* kSettingsSection = "Tavi-10";

// programFolder (ending in "/") + "Quarnel.ini".
std::string SettingsPath(const std::string& programFolder);

// The record operations below each hold the lock of the program folder (LockFolder) for
// their whole length, so that one instance's store, read-back or load is never split by
// another instance's in the same folder.

// Reads the eleven keys, each with its default when missing or unusable.
Settings LoadSettings(const std::string& programFolder, FileSystem& files);

// The values exactly as StoreSettings followed by LoadSettings would give them back (the
// name trimmed, Rc with two decimals, Kc with four, each read back by the rules of its key),
// computed with the same text functions; touches no file.
Settings AsStored(const Settings& settings);

// Writes the eleven keys in the file's order as one replacement of the file, with the bytes
// that eleven one-key writes (IniWriteText) one after another would leave. Throws FileError
// "Unable to write to <path>" when the file cannot be written; it then stays as it was.
void StoreSettings(const std::string& programFolder, const Settings& settings, FileSystem& files);

// StoreSettings, then LoadSettings, as one step under one lock: the values read back are the
// values just stored as the file holds them, whatever another instance stores meanwhile.
// Throws as StoreSettings does, and then reads nothing.
Settings StoreAndReloadSettings(const std::string& programFolder, const Settings& settings,
                                FileSystem& files);

// LoadSettings and StoreAndReloadSettings of a settings file at any path, under the lock of
// the folder that holds it.
Settings LoadSettingsFile(const std::string& path, FileSystem& files);
Settings StoreAndReloadSettingsFile(const std::string& path, const Settings& settings,
                                    FileSystem& files);

}  // namespace quarnel
