#include "settings/ini.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "files/files.h"
#include "text/text.h"

// How files are read and written:
// - A line ends at CR LF, at LF or at a lone CR; the last line may have no ending. Each line
//   keeps its own ending across a write; lines the writer adds end in CR LF.
// - A UTF-8 byte-order mark at the very start is skipped by the reader and kept by the writer.
// - After leading blanks (space, tab): an empty line, or one starting with ';' or '#', is
//   ignored; one starting with '[' opens a section named by the text up to the first ']' (or
//   the end of the line), blanks trimmed; any other line with a '=' is a key line, its key
//   the text before the first '=' and its value the text after it, blanks trimmed. Other
//   lines belong to no key. Lines before the first section header belong to no section.
// - Section and key names match without regard to ASCII letter case.
// - A section that appears more than once is read as one: the first key line with the name in
//   any of its occurrences (in file order) is the key, for reading and for replacing. A new
//   key goes after the last key line of the section's first occurrence.
// - Every other byte, NUL and bytes above 127 included, is plain text.
// - Only a regular file of at most kMaxIniFileBytes is read. Anything else at the path (a
//   FIFO, a device, a folder, a larger file) reads as no file and is never replaced, and no
//   write makes a file larger than that.
namespace quarnel {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kNewLine = "\r\n";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Line breaks become spaces, so that a text can never split or join lines of the file.
std::string OneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

enum class LineType { kOther, kSection, kKey };

// One line of the file: offsets into the content; [begin, end) is the text without its
// ending, [end, next) the ending ("\r\n", "\n", "\r" or nothing).
struct Line {
  std::size_t begin = 0, end = 0, next = 0;
  LineType type = LineType::kOther;
  std::string_view name;   // section name or key
  std::string_view value;  // key lines only
};

// Walks the lines of a file's content, the byte-order mark skipped.
class LineReader {
 public:
  explicit LineReader(std::string_view content) : content_(content) {
    if (content_.starts_with(kByteOrderMark)) pos_ = kByteOrderMark.size();
  }

  // The offset where the first line starts (after a byte-order mark).
  std::size_t start() const {
    return content_.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  }

  bool Next(Line* line) {
    if (pos_ >= content_.size()) return false;
    line->begin = pos_;
    const std::size_t brk = content_.find_first_of("\r\n", pos_);
    if (brk == std::string_view::npos) {
      line->end = line->next = content_.size();
    } else {
      line->end = brk;
      line->next = brk + 1;
      if (content_[brk] == '\r' && brk + 1 < content_.size() && content_[brk + 1] == '\n') {
        ++line->next;
      }
    }
    pos_ = line->next;
    Classify(content_.substr(line->begin, line->end - line->begin), line);
    return true;
  }

 private:
  static void Classify(std::string_view text, Line* line) {
    line->type = LineType::kOther;
    line->name = {};
    line->value = {};
    const std::string_view body = TrimBlanks(text);
    if (body.empty() || body.front() == ';' || body.front() == '#') return;
    if (body.front() == '[') {
      const std::size_t close = body.find(']');
      line->type = LineType::kSection;
      line->name =
          TrimBlanks(body.substr(1, close == std::string_view::npos ? body.npos : close - 1));
      return;
    }
    const std::size_t eq = body.find('=');
    if (eq == std::string_view::npos) return;
    line->type = LineType::kKey;
    line->name = TrimBlanks(body.substr(0, eq));
    line->value = TrimBlanks(body.substr(eq + 1));
  }

  std::string_view content_;
  std::size_t pos_ = 0;
};

// Where a key stands in a file's content, or where it would be added.
struct KeyPlace {
  std::optional<Line> key;  // the key line, when the key exists
  bool section_found = false;
  std::size_t insert_after_next = 0;   // when only the section exists: offset after the line
                                       // behind which the key goes (its `next`)
  bool insert_line_has_ending = true;  // whether that line ends in a line break
};

KeyPlace FindKey(std::string_view content, std::string_view section, std::string_view key) {
  KeyPlace place;
  LineReader reader(content);
  Line line;
  bool in_section = false;
  bool in_first_section = false;
  while (reader.Next(&line)) {
    if (line.type == LineType::kSection) {
      in_section = SameName(line.name, section);
      in_first_section = in_section && !place.section_found;
      if (in_section && !place.section_found) {
        place.section_found = true;
        place.insert_after_next = line.next;
        place.insert_line_has_ending = line.next > line.end;
      }
      continue;
    }
    if (!in_section || line.type != LineType::kKey) continue;
    if (SameName(line.name, key)) {
      place.key = line;
      return place;
    }
    if (in_first_section) {
      place.insert_after_next = line.next;
      place.insert_line_has_ending = line.next > line.end;
    }
  }
  return place;
}

std::optional<std::string> ReadValue(const std::string& path, std::string_view section,
                                     std::string_view key, FileSystem& files) {
  const std::optional<std::string> content = ReadFileIfAny(path, kMaxIniFileBytes, files);
  if (!content) return std::nullopt;
  const KeyPlace place = FindKey(*content, OneLine(section), OneLine(key));
  if (!place.key) return std::nullopt;
  std::string_view value = place.key->value;
  if (value.size() > kMaxIniValueBytes) value = value.substr(0, kMaxIniValueBytes);
  return std::string(value);
}

[[noreturn]] void ThrowUnableToWrite(const std::string& path, std::string reason) {
  throw FileError(FileFailure::kUnableToWrite, path, std::move(reason));
}

}  // namespace

std::string IniReadText(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view fallback, FileSystem& files) {
  const std::optional<std::string> value = ReadValue(path, section, key, files);
  return TrimSpaces(value ? std::string_view(*value) : fallback);
}

double IniReadReal(const std::string& path, std::string_view section, std::string_view key,
                   double fallback, FileSystem& files) {
  const std::optional<std::string> value = ReadValue(path, section, key, files);
  if (!value) return fallback;
  return TextToReal(TrimSpaces(*value), fallback);
}

std::int32_t IniReadInt(const std::string& path, std::string_view section, std::string_view key,
                        std::int32_t fallback, FileSystem& files) {
  const std::optional<std::string> value = ReadValue(path, section, key, files);
  if (!value) return fallback;
  return ParseInt32(TrimSpaces(*value)).value_or(fallback);
}

std::string IniApplyWrite(std::string_view content, std::string_view section, std::string_view key,
                          std::string_view value) {
  const std::string section_name = OneLine(section);
  const std::string key_name = OneLine(key);
  // Blanks around the value would be lost on reading, so they are not written either.
  const std::string text(TrimBlanks(OneLine(value)));

  const KeyPlace place = FindKey(content, section_name, key_name);
  std::string out;
  out.reserve(content.size() + section_name.size() + key_name.size() + text.size() + 8);
  if (place.key) {
    // The key keeps its own spelling and the line its own ending.
    out.append(content.substr(0, place.key->begin));
    out.append(place.key->name);
    out.push_back('=');
    out.append(text);
    out.append(content.substr(place.key->end));
  } else if (place.section_found) {
    out.append(content.substr(0, place.insert_after_next));
    if (!place.insert_line_has_ending) out.append(kNewLine);
    out.append(key_name).append("=").append(text).append(kNewLine);
    out.append(content.substr(place.insert_after_next));
  } else {
    out.append(content);
    const bool open_line =
        out.size() > LineReader(content).start() && out.back() != '\n' && out.back() != '\r';
    if (open_line) out.append(kNewLine);
    out.append("[").append(section_name).append("]").append(kNewLine);
    out.append(key_name).append("=").append(text).append(kNewLine);
  }
  return out;
}

void IniWriteTexts(const std::string& path, std::string_view section,
                   std::span<const IniWrite> writes, FileSystem& files) {
  std::optional<FileError> unread;
  std::optional<std::string> old = ReadFileIfAny(path, kMaxIniFileBytes, files, &unread);
  // What exists but cannot be read (a FIFO, a device, a file too large to be ours) must not
  // be replaced by a file built from nothing.
  if (!old && files.Exists(path)) ThrowUnableToWrite(path, unread ? unread->reason() : "");
  std::string content = old ? std::move(*old) : std::string();
  for (const IniWrite& write : writes) {
    content = IniApplyWrite(content, section, write.key, write.value);
    // A file grown past the limit would no longer be read; the write that would grow it
    // fails, and with it the whole batch, before anything reaches the disk.
    if (content.size() > kMaxIniFileBytes) {
      ThrowUnableToWrite(path, "it would grow larger than " +
                                   std::to_string(kMaxIniFileBytes >> 20) + " MiB");
    }
  }
  try {
    ReplaceFile(path, content, files);
  } catch (const FileError& e) {
    ThrowUnableToWrite(path, e.reason());
  }
}

void IniWriteText(const std::string& path, std::string_view section, std::string_view key,
                  std::string_view value, FileSystem& files) {
  const IniWrite write{key, std::string(value)};
  IniWriteTexts(path, section, std::span<const IniWrite>(&write, 1), files);
}

std::string IniTextAsStored(std::string_view value) {
  // What IniWriteText writes, then what ReadValue and IniReadText make of it.
  const std::string oneLine = OneLine(value);
  std::string_view read = TrimBlanks(oneLine);
  if (read.size() > kMaxIniValueBytes) read = read.substr(0, kMaxIniValueBytes);
  return TrimSpaces(read);
}

void IniWriteInt(const std::string& path, std::string_view section, std::string_view key,
                 std::int32_t value, FileSystem& files) {
  IniWriteText(path, section, key, std::to_string(value), files);
}

}  // namespace quarnel
