// Fuzzes the INI layer on arbitrary file contents (CR, LF, CR LF, no final line end, NUL,
// long lines, repeated sections and keys, byte-order marks, garbage): every read gives its
// default or the stored value of a plain model of the file, and a write of one key changes
// that key's line only, reads back, and on a failed write leaves the file as it was; a batch of
// writes leaves the bytes of the same writes one after another.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "files/files.h"
#include "fuzz_model.h"
#include "settings/ini.h"
#include "testing/file_faults.h"
#include "text/text.h"

namespace {

using namespace quarnel;

constexpr std::size_t kMaxValue = 2047;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// One line of a file: its text and its ending ("\r\n", "\n", "\r" or none).
struct ModelLine {
  std::size_t begin, end, next;
  enum { kOther, kSection, kKey } type = kOther;
  std::string name, value;
};

struct Model {
  std::size_t start = 0;  // after a UTF-8 byte-order mark
  std::vector<ModelLine> lines;
  std::vector<std::string> line_section;  // the section each line stands in ("" before any)
  std::vector<bool> in_any_section;
};

Model Parse(std::string_view content) {
  Model m;
  if (content.substr(0, 3) == "\xEF\xBB\xBF") m.start = 3;
  std::size_t pos = m.start;
  std::string section;
  bool in_section = false;
  while (pos < content.size()) {
    ModelLine line;
    line.begin = pos;
    std::size_t i = pos;
    while (i < content.size() && content[i] != '\r' && content[i] != '\n') ++i;
    line.end = i;
    if (i < content.size()) {
      line.next = i + 1;
      if (content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++line.next;
    } else {
      line.next = i;
    }
    const std::string_view body = TrimBlanks(content.substr(line.begin, line.end - line.begin));
    if (!body.empty() && body[0] == '[') {
      line.type = ModelLine::kSection;
      const std::size_t close = body.find(']');
      line.name = TrimBlanks(close == body.npos ? body.substr(1) : body.substr(1, close - 1));
      section = line.name;
      in_section = true;
    } else if (!body.empty() && body[0] != ';' && body[0] != '#' && body.find('=') != body.npos) {
      const std::size_t eq = body.find('=');
      line.type = ModelLine::kKey;
      line.name = TrimBlanks(body.substr(0, eq));
      line.value = TrimBlanks(body.substr(eq + 1));
    }
    m.lines.push_back(line);
    m.line_section.push_back(section);
    m.in_any_section.push_back(in_section);
    pos = line.next;
  }
  return m;
}

// The index of the key's line: the first key line of that name in any occurrence of the
// section, in file order.
std::optional<std::size_t> FindKeyLine(const Model& m, std::string_view section,
                                       std::string_view key) {
  for (std::size_t i = 0; i < m.lines.size(); ++i) {
    if (m.lines[i].type == ModelLine::kKey && m.in_any_section[i] &&
        SameName(m.line_section[i], section) && SameName(m.lines[i].name, key)) {
      return i;
    }
  }
  return std::nullopt;
}

std::optional<std::string> Lookup(const Model& m, std::string_view section, std::string_view key) {
  const std::optional<std::size_t> i = FindKeyLine(m, section, key);
  if (!i) return std::nullopt;
  return m.lines[*i].value.substr(0, kMaxValue);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A folder of its own for this fuzzing process, removed at exit.
class FuzzFolder {
 public:
  FuzzFolder() {
    std::filesystem::path base = "/dev/shm";  // no disk syncs for every input
    if (::access(base.c_str(), W_OK) != 0) {
      const char* root = std::getenv("QUARNEL_TEST_TMP");
      base = root && *root ? root : std::filesystem::temp_directory_path();
    }
    std::filesystem::create_directories(base);
    std::string templ = (base / "quarnel-ini-fuzz-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    path_ = templ;
  }
  ~FuzzFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const std::string& Folder() {
  static const FuzzFolder folder;
  return folder.path();
}

std::size_t EntriesIn(const std::string& folder) {
  std::size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    (void)entry;
    ++n;
  }
  return n;
}

// Every read of the pair gives the model's value or the default.
void CheckReads(const std::string& path, const Model& m, const std::string& content,
                std::string_view section, std::string_view key) {
  const std::optional<std::string> stored = Lookup(m, section, key);
  const std::string text = IniReadText(path, section, key, "  fallback  ", RealFileSystem());
  const std::string expected_text = stored ? TrimSpaces(*stored) : "fallback";
  FUZZ_CHECK(text == expected_text, "file", content, "section", section, "key", key, "read", text);
  const std::int32_t i = IniReadInt(path, section, key, -424242, RealFileSystem());
  const std::int32_t expected_int =
      stored ? fuzz::IntOf(TrimSpaces(*stored)).value_or(-424242) : -424242;
  FUZZ_CHECK(i == expected_int, "file", content, "section", section, "key", key);
  const double r = IniReadReal(path, section, key, -0.5, RealFileSystem());
  const double expected_real = stored ? TextToReal(*stored, -0.5) : -0.5;
  FUZZ_CHECK(r == expected_real || (r != r && expected_real != expected_real), "file", content,
             "section", section, "key", key);
}

// A name the writer can put into a line and find again: no line break, no blanks around
// it; for a key no '=' and no start that makes a comment or a section header; for a
// section no ']'.
std::string DrawName(FuzzedDataProvider& in, const Model& m, bool section) {
  static const char* const kSections[] = {"Tavi-10", "tavi-10", "TAVI-10", "S", ""};
  static const char* const kKeys[] = {"NameGame", "namegame", "SizeMap", "Rc", "Kc", "K"};
  std::string name;
  switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
      name = section ? kSections[in.ConsumeIntegralInRange<int>(0, 4)]
                     : kKeys[in.ConsumeIntegralInRange<int>(0, 5)];
      break;
    case 1:
      if (!m.lines.empty()) {
        const ModelLine& line =
            m.lines[in.ConsumeIntegralInRange<std::size_t>(0, m.lines.size() - 1)];
        name = line.name;
      }
      break;
    default:
      name = in.ConsumeRandomLengthString(12);
  }
  std::string clean;
  for (char c : name) {
    if (c == '\r' || c == '\n' || (section && c == ']') || (!section && c == '=')) continue;
    clean.push_back(c);
  }
  if (!section) {
    // A start that the reader takes for a comment or a header may hide behind blanks, and
    // behind another such start ("[\t#"), so blanks and those starts go together.
    std::size_t from = 0;
    while (from < clean.size() && (IsBlank(clean[from]) || clean[from] == '[' ||
                                   clean[from] == ';' || clean[from] == '#')) {
      ++from;
    }
    clean.erase(0, from);
  }
  return std::string(TrimBlanks(clean));
}

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool fail_write = in.ConsumeIntegralInRange<int>(0, 7) == 0;
  const std::uint64_t fail_at = in.ConsumeIntegralInRange<std::uint64_t>(0, 8192);
  const std::string value = in.ConsumeRandomLengthString(3000);
  const std::string draws = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, 64));
  const std::string content = in.ConsumeRemainingBytesAsString();

  const std::string folder = Folder();
  const std::string path = folder + "/Quarnel.ini";
  WriteAll(path, content);
  const Model before = Parse(content);

  // Reads of the keys in the file, in their own spelling and upper-cased, and of a missing key.
  int reads = 0;
  for (std::size_t i = 0; i < before.lines.size() && reads < 6; ++i) {
    if (before.lines[i].type != ModelLine::kKey) continue;
    ++reads;
    CheckReads(path, before, content, before.line_section[i], before.lines[i].name);
  }
  CheckReads(path, before, content, "Tavi-10", "NameGame");
  CheckReads(path, before, content, "TAVI-10", "no such key");

  FuzzedDataProvider pick(reinterpret_cast<const std::uint8_t*>(draws.data()), draws.size());
  const std::string section = DrawName(pick, before, true);
  const std::string key = DrawName(pick, before, false);

  if (fail_write) {
    testing::FileFaults faults;
    faults.fail_write_at = fail_at;
    testing::FaultyFileSystem files(faults);
    bool thrown = false;
    try {
      IniWriteText(path, section, key, value, files);
    } catch (const FileError& e) {
      thrown = true;
      FUZZ_CHECK(std::string(e.what()) == "Unable to write to " + path, "error", e.what());
    }
    // A write that cannot fail at fail_at (the new file is shorter) succeeds; else nothing changes.
    if (thrown) {
      FUZZ_CHECK(ReadAll(path) == content, "file", content, "key", key);
      FUZZ_CHECK(EntriesIn(folder) == 1, "file", content, "key", key);
      return 0;
    }
  } else {
    IniWriteText(path, section, key, value, RealFileSystem());
  }

  const std::string after = ReadAll(path);
  FUZZ_CHECK(EntriesIn(folder) == 1, "file", content);
  const std::string text(TrimBlanks(OneLine(value)));
  const std::optional<std::size_t> key_line = FindKeyLine(before, section, key);
  std::string expected;
  if (key_line) {
    const ModelLine& line = before.lines[*key_line];
    expected.append(content.substr(0, line.begin)).append(line.name).append("=").append(text);
    expected.append(content.substr(line.end));
  } else {
    // The new key goes after the last key line of the section's first occurrence, or after
    // its header; a missing section is added at the end.
    std::optional<std::size_t> after_line;
    bool first = false, seen = false;
    for (std::size_t i = 0; i < before.lines.size(); ++i) {
      const ModelLine& line = before.lines[i];
      if (line.type == ModelLine::kSection) {
        first = SameName(line.name, section) && !seen;
        if (first) {
          seen = true;
          after_line = i;
        }
      } else if (line.type == ModelLine::kKey && first) {
        after_line = i;
      }
    }
    if (after_line) {
      const ModelLine& line = before.lines[*after_line];
      expected.append(content.substr(0, line.next));
      if (line.next == line.end) expected.append("\r\n");
      expected.append(key).append("=").append(text).append("\r\n");
      expected.append(content.substr(line.next));
    } else {
      expected = content;
      if (content.size() > before.start && content.back() != '\n' && content.back() != '\r') {
        expected.append("\r\n");
      }
      expected.append("[").append(section).append("]\r\n");
      expected.append(key).append("=").append(text).append("\r\n");
    }
  }
  FUZZ_CHECK(after == expected, "file", content, "section", section, "key", key, "value", value,
             "after", after, "expected", expected);

  // The key reads back the value as written (its first 2047 bytes); every other key reads as
  // before.
  const Model now = Parse(after);
  const std::string back = IniReadText(path, section, key, "fallback", RealFileSystem());
  FUZZ_CHECK(back == TrimSpaces(text.substr(0, kMaxValue)), "file", content, "key", key, "value",
             value, "back", back);
  if (text.size() <= kMaxValue && value.find_first_of("\r\n") == std::string::npos &&
      TrimSpaces(value) == value && TrimBlanks(value) == value) {
    FUZZ_CHECK(back == value, "file", content, "key", key, "value", value, "back", back);
  }
  reads = 0;
  for (std::size_t i = 0; i < now.lines.size() && reads < 6; ++i) {
    if (now.lines[i].type != ModelLine::kKey) continue;
    const std::string& s = now.line_section[i];
    const std::string& k = now.lines[i].name;
    if (SameName(s, section) && SameName(k, key)) continue;
    ++reads;
    FUZZ_CHECK(Lookup(now, s, k) == Lookup(before, s, k), "file", content, "after", after, "key",
               k);
    CheckReads(path, now, after, s, k);
  }

  // A batch leaves the bytes of the same writes made one after another.
  const std::string other_key = DrawName(pick, before, false);
  const IniWrite writes[] = {
      {key, value.substr(0, value.size() / 2)}, {other_key, value}, {key, "x"}};
  WriteAll(path, content);
  for (const IniWrite& w : writes) IniWriteText(path, section, w.key, w.value, RealFileSystem());
  const std::string one_by_one = ReadAll(path);
  WriteAll(path, content);
  IniWriteTexts(path, section, writes, RealFileSystem());
  FUZZ_CHECK(ReadAll(path) == one_by_one, "file", content, "section", section, "key", key,
             "other key", other_key, "value", value);
  FUZZ_CHECK(EntriesIn(folder) == 1, "file", content);
  return 0;
}
