/*
 * Keeps a sorted map of text values and moves it to and from a file of "key=value" lines. Load
 * parses the file into the map, the accessors work on the map alone, and Save writes the whole map
 * back, so changes reach the disk only through Save. Escape and Unescape are a pair: Escape leaves
 * no raw line break or "=" in a key or value, which is what lets Load split at the first "=" of
 * each line.
 */
#include "ui/value_file.h"

#include <utility>

namespace quarnel {
namespace {

// 1,048,576 bytes, the limit Load passes to the file layer.
constexpr std::uint64_t kMostBytes = 1 << 20;

// A key or value on one line: "\" as "\\", a line feed as "\n", a carriage return as "\r",
// "=" as "\e" (so that the first "=" of a line ends its key).
std::string Escape(std::string_view text) {
  // The key "a=b" is written as "a\eb". The backslash itself has to be doubled, or a text holding
  // "\" followed by "n" would come back as a line feed.
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '=':
        out += "\\e";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The text Escape made; an unknown escape keeps the character after the "\".
std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A lone "\" at the very end has nothing to escape and is kept as it stands.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    // Stepping past the escaped character keeps it from being read again: in "\\n" the first two
    // characters give one "\", and the "n" after them is plain text.
    const char c = text[++i];
    out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 'e' ? '=' : c;
  }
  return out;
}

// The path up to and including its last "/": "a/b.conf" gives "a/", and a bare "b.conf" gives an
// empty string, for which Save makes no folder.
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

ValueFile::ValueFile(std::string path, FileSystem& files)
    : path_(std::move(path)), files_(files) {}

void ValueFile::Load() {
  // Cleared before reading, so values set earlier are gone even when there is no file to replace
  // them.
  values_.clear();
  const std::optional<std::string> text = ReadFileIfAny(path_, kMostBytes, files_);
  if (!text) return;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // Nothing of a saved value is lost here, since Escape writes a carriage return as "\r" and
    // never raw.
    if (line.ends_with('\r')) line.remove_suffix(1);  // a line ending of a hand-edited file
    // The last line may lack its line feed; an empty rest then ends the loop.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const auto equals = line.find('=');
    // A skipped line is not held anywhere, so the next Save drops it from the file.
    if (equals == std::string_view::npos) continue;
    // For a key given twice the later line wins. A line that starts with "=" sets the value of the
    // empty key.
    values_.insert_or_assign(Unescape(line.substr(0, equals)), Unescape(line.substr(equals + 1)));
  }
}

void ValueFile::Save() const {
  std::string text;
  for (const auto& [key, value] : values_) text += Escape(key) + "=" + Escape(value) + "\n";
  const std::string folder = FolderOf(path_);
  // Made before the write, as the first save may come before the folder exists.
  if (!folder.empty()) files_.MakeFolders(folder);
  ReplaceFile(path_, text, files_);
}

std::optional<std::string> ValueFile::Value(std::string_view key) const {
  const auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

void ValueFile::SetValue(std::string_view key, std::string value) {
  values_.insert_or_assign(std::string(key), std::move(value));
}

void ValueFile::Remove(std::string_view key) {
  if (const auto found = values_.find(key); found != values_.end()) values_.erase(found);
}

std::vector<std::string> ValueFile::Keys(std::string_view prefix) const {
  std::vector<std::string> keys;
  // The map is sorted, so keys with a common prefix stand together: start at the first key not
  // less than the prefix and stop at the first without it. An empty prefix starts at the beginning
  // and matches all keys.
  for (auto at = values_.lower_bound(prefix);
       at != values_.end() && std::string_view(at->first).starts_with(prefix); ++at) {
    keys.push_back(at->first);
  }
  return keys;
}

}  // namespace quarnel
