// Our INI layer: one key of one section read or written per call, nothing cached.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quarnel {

// The key's value (the text after the first '=', trimmed of blanks, at most 2047 bytes), or
// `fallback` when the file, section or key is absent. Section and key match in any case.
std::string IniReadText(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view fallback);

// The value read with the grammar of TextToReal; fallback when absent, empty or not a number.
double IniReadReal(const std::string& path, std::string_view section, std::string_view key,
                   double fallback);

// The value read as a 32-bit decimal integer; fallback when absent, empty or invalid.
std::int32_t IniReadInt(const std::string& path, std::string_view section, std::string_view key,
                        std::int32_t fallback);

// Sets the key to value (trimmed of spaces; line breaks become spaces), replacing it in place
// or adding it at the end of its section, creating section and file as needed; every other
// line survives byte for byte. The file is replaced atomically. Throws FileError
// "Unable to write to " + path when the file cannot be written; the old file then stays.
void IniWriteText(const std::string& path, std::string_view section, std::string_view key,
                  std::string_view value);

// IniWriteText of the decimal text of value.
void IniWriteInt(const std::string& path, std::string_view section, std::string_view key,
                 std::int32_t value);

}  // namespace quarnel
