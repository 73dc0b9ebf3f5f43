// Our INI layer: one key of one section read or written per call, nothing cached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "files/files.h"

namespace quarnel {

// A larger file is no INI file of ours: it reads as a missing one and is never replaced.
inline constexpr std::uint64_t kMaxIniFileBytes = 4 << 20;

// The most bytes of a value that a read gives back; the rest of a longer value is lost.
inline constexpr std::size_t kMaxIniValueBytes = 2047;

// The key's value (the text after the first '=', trimmed of blanks, at most 2047 bytes), or
// `fallback` when the file, section or key is absent. Section and key match in any case. A
// path that is no regular file of at most kMaxIniFileBytes reads as an absent file.
std::string IniReadText(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view fallback, FileSystem& files);

// The value read with the grammar of TextToReal; fallback when absent, empty or not a number.
double IniReadReal(const std::string& path, std::string_view section, std::string_view key,
                   double fallback, FileSystem& files);

// The value read as a 32-bit decimal integer; fallback when absent, empty or invalid.
std::int32_t IniReadInt(const std::string& path, std::string_view section, std::string_view key,
                        std::int32_t fallback, FileSystem& files);

// The content of an INI file after the key is set to value (trimmed of blanks; line breaks
// become spaces), replaced in place or added at the end of its section, the section added
// at the end when missing; every other line survives byte for byte. The one edit that both
// IniWriteText and IniWriteTexts make. Touches no file.
std::string IniApplyWrite(std::string_view content, std::string_view section, std::string_view key,
                          std::string_view value);

// Sets the key to value (see IniApplyWrite), creating section and file as needed. The file
// is replaced atomically. Throws FileError kUnableToWrite ("Unable to write to <path>", with
// the reason) when the file cannot be written, when something is at path that cannot be
// read as an INI file (no regular file, or larger than kMaxIniFileBytes), or when the new
// file would be larger than kMaxIniFileBytes; the old file then stays.
void IniWriteText(const std::string& path, std::string_view section, std::string_view key,
                  std::string_view value, FileSystem& files);

// The text IniReadText gives back for a key after IniWriteText wrote `value` to it: without
// line breaks (spaces instead), blanks around it, and anything past the bytes a read takes.
// Touches no file.
std::string IniTextAsStored(std::string_view value);

// One key's write in a batch.
struct IniWrite {
  std::string_view key;
  std::string value;
};

// The writes in order, with exactly the bytes that as many IniWriteText calls one after
// another would leave, but with one replacement of the file. Fails as IniWriteText does,
// also when any of the writes would take the file past kMaxIniFileBytes; then nothing is
// written and the file stays byte for byte as it was.
void IniWriteTexts(const std::string& path, std::string_view section,
                   std::span<const IniWrite> writes, FileSystem& files);

// IniWriteText of the decimal text of value.
void IniWriteInt(const std::string& path, std::string_view section, std::string_view key,
                 std::int32_t value, FileSystem& files);

}  // namespace quarnel
