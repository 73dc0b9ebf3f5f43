// A small file of named text values that the window keeps for itself between starts (its
// geometry, panel choices, presets), apart from the settings file: one "key=value" line
// each, UTF-8, replaced atomically through the file layer when saved.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.h"

namespace quarnel {

class ValueFile {
 public:
  // The file at path (UTF-8), read and written through files, which must outlive this.
  ValueFile(std::string path, FileSystem& files);

  // Reads the file, replacing the values held. A missing, unreadable or oversized file
  // (over a megabyte) gives no values; a line without "=" is skipped, and a carriage return
  // at a line's end is dropped.
  void Load();
  // Writes every value held (in the order of their keys), replacing the file atomically and
  // making its folder when missing. Throws FileError (kCannotCreate, kWriteFailed) when it
  // cannot be written; the older file then stays.
  void Save() const;

  // The value of key, nullopt when none is held.
  std::optional<std::string> Value(std::string_view key) const;
  // Holds value for key (any text: line breaks, "=" and "\" are kept through the file).
  void SetValue(std::string_view key, std::string value);
  void Remove(std::string_view key);
  // Every key that begins with prefix, in order.
  std::vector<std::string> Keys(std::string_view prefix = {}) const;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  FileSystem& files_;
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace quarnel
