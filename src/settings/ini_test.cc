/*
 * Checks the INI functions against real files in temporary folders, comparing whole contents byte
 * for byte. Reads are tried on many layouts, then single writes, then batches, which must leave
 * the same bytes as single writes in a row. Failures come either from real obstacles at the path
 * or from a file system that fails at a chosen step. After a failed write the old content and the
 * folder listing must be unchanged, which also shows that no temporary file stayed behind.
 */
#include "settings/ini.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <span>
#include <string>

#include "files/files.h"
#include "testing/file_faults.h"
#include "testing/ini_fixtures.h"
#include "testing/temp_dir.h"

namespace quarnel {
namespace {

using testing::FaultyFileSystem;
using testing::FileFaults;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using namespace std::string_literals;

// Shows control bytes of a file's content in a failure message.
std::string Visible(const std::string& text) {
  std::string out;
  // The loop goes by the string's length, so a NUL in the middle is shown and does not end the
  // text. Bytes above 127 pass unchanged.
  for (char c : text) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\0') {
      out += "\\0";
    } else {
      out += c;
    }
  }
  return out;
}

TEST(IniReadTextTest, FindsValuesInEveryUsualLayout) {
  // Longer than the 2047 bytes a read gives back, so the rest is cut. The cut comes before the
  // last trim: 2046 x's and two blanks are cut after the first blank, and that blank is then
  // trimmed, which leaves 2046 bytes.
  const std::string big(3000, 'v');
  struct {
    // A std::string, because one row holds a NUL; its s suffix keeps the bytes after the NUL,
    // which a plain C string would lose.
    std::string content;
    const char* section;
    const char* key;
    std::string expected;
  } cases[] = {
      {"[S]\r\nk=v\r\n", "S", "k", "v"},
      {"[S]\nk=v\n", "S", "k", "v"},  // LF-only lines
      {"[S]\r\nk=v", "S", "k", "v"},  // no final line end
      {"[S]\rk=v\r", "S", "k", "v"},  // lone CR line ends
      {"\r\n; c\r\n# d\r\n\r\n[S]\r\n\r\nk=v\r\n", "S", "k", "v"},
      {"[T]\r\nk=other\r\n[S]\r\nk=v\r\n[U]\r\nk=more\r\n", "S", "k", "v"},
      {"[tavi-10]\r\nNAMEGAME=v\r\n", "Tavi-10", "NameGame", "v"},  // any letter case
      {"[S]\r\nk=a=b\r\n", "S", "k", "a=b"},                        // after the first '='
      {"[S]\r\n k \t= \t a  b \t \r\n", "S", "k", "a  b"},          // blanks around removed
      {"\t[ S ]\t; note\r\nk=v\r\n", "S", "k", "v"},
      {"[S]\r\nk=\r\n", "S", "k", ""},            // empty value, not the default
      {"[S]\r\nk=\"q\"\r\n", "S", "k", "\"q\""},  // quotes are kept
      {"[S]\r\nk=\xC0\xEB\xFF\x98\r\n", "S", "k", "\xC0\xEB\xFF\x98"},
      {"[S]\r\nk=a\0b\r\n"s, "S", "k", "a\0b"s},
      {"\xEF\xBB\xBF[S]\r\nk=v\r\n", "S", "k", "v"},  // byte-order mark skipped
      {"[S]\r\nk=first\r\nk=second\r\n", "S", "k", "first"},
      // A section written twice reads as one; the first key line in file order wins.
      {"[S]\r\na=1\r\n[T]\r\nb=9\r\n[S]\r\nb=2\r\na=3\r\n", "S", "a", "1"},
      {"[S]\r\na=1\r\n[T]\r\nb=9\r\n[S]\r\nb=2\r\na=3\r\n", "S", "b", "2"},
      {"[S]\r\nk=" + big + "\r\n", "S", "k", big.substr(0, 2047)},
      {"[S]\r\nk=" + std::string(2046, 'x') + "  y\r\n", "S", "k", std::string(2046, 'x')},
      // Absent: the default.
      {"[S]\r\nk=v\r\n", "S", "other", "dflt"},
      {"[S]\r\nk=v\r\n", "T", "k", "dflt"},
      {"k=v\r\n[S]\r\n", "S", "k", "dflt"},                  // before any section
      {"[S]\r\n;k=v\r\n#k=v\r\nk v\r\n", "S", "k", "dflt"},  // comments and a line without '='
      {"[S]\r\nkk=v\r\n", "S", "k", "dflt"},
      {"", "S", "k", "dflt"},
      {"\xEF\xBB\xBF", "S", "k", "dflt"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.Path("t.ini");
    WriteBytes(path, c.content);
    EXPECT_EQ(IniReadText(path, c.section, c.key, "dflt", RealFileSystem()), c.expected)
        << Visible(c.content);
  }
}

TEST(IniReadTextTest, MissingFileOrFolderGivesTheDefaultTrimmed) {
  TempDir dir;
  // The fallback goes through the same trimming as a value that was found.
  EXPECT_EQ(IniReadText(dir.Path("none.ini"), "S", "k", " dflt ", RealFileSystem()), "dflt");
  // A folder at the path reads as an absent file and is no error.
  EXPECT_EQ(IniReadText(dir.Folder(), "S", "k", "dflt", RealFileSystem()), "dflt");
}

TEST(IniReadNumberTest, AbsentEmptyAndInvalidGiveTheDefault) {
  TempDir dir;
  const std::string path = dir.Path("n.ini");
  // The value of "big" is one past the largest 32-bit integer, 2147483647, so it tests overflow;
  // "e" is present but empty.
  WriteBytes(path, "[S]\r\ni=-42\r\nr= 2.5 \r\ne=\r\nbad=4x\r\nbig=2147483648\r\n");
  EXPECT_EQ(IniReadInt(path, "S", "i", 7, RealFileSystem()), -42);
  EXPECT_EQ(IniReadReal(path, "S", "i", 7.0, RealFileSystem()), -42.0);
  EXPECT_EQ(IniReadReal(path, "S", "r", 7.0, RealFileSystem()), 2.5);
  // "2.5" is a valid real but no integer: it gives the fallback and is not cut to 2.
  EXPECT_EQ(IniReadInt(path, "S", "r", 7, RealFileSystem()), 7);
  // An empty value counts as invalid for numbers, though IniReadText would return it as empty
  // text. In "4x" the trailing letter spoils the whole value; the leading 4 is not taken.
  for (const char* key : {"e", "bad", "missing"}) {
    EXPECT_EQ(IniReadInt(path, "S", key, 7, RealFileSystem()), 7) << key;
    EXPECT_EQ(IniReadReal(path, "S", key, 7.5, RealFileSystem()), 7.5) << key;
  }
  EXPECT_EQ(IniReadInt(path, "S", "big", 7, RealFileSystem()), 7);
  EXPECT_EQ(IniReadInt(dir.Path("none.ini"), "S", "i", 7, RealFileSystem()), 7);
}

TEST(IniWriteTextTest, EditsOnlyTheKeyLine) {
  struct {
    // No file and an empty file must end in the same bytes, but only the first makes the write
    // create the file.
    std::optional<std::string> before;  // nullopt: no file
    const char* section;
    const char* key;
    std::string value;
    // The whole file, because endings can be mixed: adding k=v to "[S]\n[T]\n" puts it right after
    // the first header with CR LF, while both headers keep LF. A replaced line is rebuilt as the
    // file's own key spelling, '=' and the value, so "  KEY = old " becomes "KEY=2" although "key"
    // was asked for.
    std::string after;
  } cases[] = {
      {std::nullopt, "S", "k", "v", "[S]\r\nk=v\r\n"},
      {"", "S", "k", "v", "[S]\r\nk=v\r\n"},
      // Replaced in place; the other lines keep their bytes and their own endings.
      {"; c\n[S]\na=1\nk=old\r\nb=2\n", "S", "k", "new", "; c\n[S]\na=1\nk=new\r\nb=2\n"},
      {"[s]\r\n  KEY = old \r\n", "S", "key", "2", "[s]\r\nKEY=2\r\n"},
      {"[S]\r\nk=1", "S", "k", "2", "[S]\r\nk=2"},
      {"[S]\rk=1\rz=0\r", "S", "k", "2", "[S]\rk=2\rz=0\r"},
      // Added after the section's last key line, before blank and comment lines.
      {"[S]\r\na=1\r\n\r\n; next\r\n[T]\r\nx=1\r\n", "S", "b", "2",
       "[S]\r\na=1\r\nb=2\r\n\r\n; next\r\n[T]\r\nx=1\r\n"},
      {"[S]\n[T]\n", "S", "k", "v", "[S]\nk=v\r\n[T]\n"},
      {"[S]", "S", "k", "v", "[S]\r\nk=v\r\n"},
      {"[S]\r\na=1", "S", "b", "2", "[S]\r\na=1\r\nb=2\r\n"},
      // A new section goes at the end.
      {"[T]\r\nx=1", "S", "k", "v", "[T]\r\nx=1\r\n[S]\r\nk=v\r\n"},
      {"; only\n", "S", "k", "v", "; only\n[S]\r\nk=v\r\n"},
      // The byte-order mark stays in front.
      {"\xEF\xBB\xBF", "S", "k", "v", "\xEF\xBB\xBF[S]\r\nk=v\r\n"},
      {"\xEF\xBB\xBF[S]\r\nk=1\r\n", "S", "k", "2", "\xEF\xBB\xBF[S]\r\nk=2\r\n"},
      // A section written twice: the key is replaced where it is read, or added to the first.
      {"[S]\r\na=1\r\n[S]\r\nb=2\r\n", "S", "b", "3", "[S]\r\na=1\r\n[S]\r\nb=3\r\n"},
      {"[S]\r\na=1\r\n[S]\r\nb=2\r\n", "S", "c", "3", "[S]\r\na=1\r\nc=3\r\n[S]\r\nb=2\r\n"},
      // Line breaks in the value become spaces; blanks at its ends are dropped.
      {"[S]\r\nk=1\r\nz=0\r\n", "S", "k", "a\r\nb\nc\rd", "[S]\r\nk=a  b c d\r\nz=0\r\n"},
      {std::nullopt, "S", "k", " \t v \n", "[S]\r\nk=v\r\n"},
      {std::nullopt, "S", "k", "", "[S]\r\nk=\r\n"},
      // Other bytes pass through both ways.
      {"[S]\r\nz=\xFF\0\xC0\r\n"s, "S", "k", "\xC1\xE2", "[S]\r\nz=\xFF\0\xC0\r\nk=\xC1\xE2\r\n"s},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.Path("w.ini");
    if (c.before) WriteBytes(path, *c.before);
    IniWriteText(path, c.section, c.key, c.value, RealFileSystem());
    // Both sides go through Visible, so that a difference in line endings can be read in the
    // failure message.
    EXPECT_EQ(Visible(ReadBytes(path)), Visible(c.after))
        << (c.before ? Visible(*c.before) : "(no file)") << " <- " << Visible(c.value);
    // The written file must be the only entry, with no temporary left beside it.
    EXPECT_EQ(dir.Listing(), "w.ini\n");
  }
}

TEST(IniWriteTextTest, ValuesReadBackUnchanged) {
  // Many of these look like INI syntax but stand behind "key=", and a line is classified by its
  // first non-blank character and split at its first '='. So "key==" reads back as "=", and "key=;
  // not a comment" is a key line.
  const std::string values[] = {"plain",
                                "a=b",
                                "\"quoted\"",
                                "; not a comment",
                                "[x]",
                                "in  side",
                                "\xCA\xE5\xF1\xEC\xEE\xF0",
                                "#",
                                "="};
  TempDir dir;
  // One file serves all values: the first write adds the section at the end, and the later ones
  // replace the key there.
  const std::string path = dir.Path("r.ini");
  WriteBytes(path, "[Other]\nkey=keep\n");
  for (const std::string& v : values) {
    IniWriteText(path, "Tavi-10", "key", v, RealFileSystem());
    EXPECT_EQ(IniReadText(path, "Tavi-10", "key", "dflt", RealFileSystem()), v);
    // This section comes first and has a key of the same name, so a search that ignored sections
    // would find or overwrite this one.
    EXPECT_EQ(IniReadText(path, "Other", "key", "dflt", RealFileSystem()), "keep");
  }
  // The smallest 32-bit integer, written as a difference because 2147483648 does not fit an int.
  IniWriteInt(path, "Tavi-10", "n", -2147483647 - 1, RealFileSystem());
  EXPECT_EQ(IniReadInt(path, "Tavi-10", "n", 0, RealFileSystem()), -2147483647 - 1);
  EXPECT_EQ(IniReadText(path, "Tavi-10", "n", "", RealFileSystem()), "-2147483648");
}

TEST(IniWriteTextTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  // Builds a set of faults with one change made by the given function, so that each row fails at a
  // single step.
  auto with = [](auto set) {
    FileFaults f;
    set(f);
    return f;
  };
  struct {
    const char* what;
    FileFaults faults;
  } cases[] = {
      {"create", with([](FileFaults& f) { f.fail_create = true; })},
      {"write", with([](FileFaults& f) { f.fail_write_at = 3; })},
      {"rename", with([](FileFaults& f) { f.fail_rename = true; })},
  };
  for (auto& c : cases) {
    TempDir dir;
    const std::string path = dir.Path("f.ini");
    WriteBytes(path, "[S]\nk=old\n");
    FaultyFileSystem files(c.faults);
    try {
      IniWriteText(path, "S", "k", "new", files);
      // Records the missing exception without leaving the test, so the checks on the file below
      // still run.
      ADD_FAILURE() << c.what << ": no error";
    } catch (const FileError& e) {
      // The message names the settings file even when the failing step worked on another path,
      // because IniWriteTexts catches the error and throws it again with its own path.
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + path) << c.what;
    }
    EXPECT_EQ(ReadBytes(path), "[S]\nk=old\n") << c.what;
    EXPECT_EQ(dir.Listing(), "f.ini\n") << c.what;
  }
}

// Each refusal names the settings file and says why; nothing at the path changes.
TEST(IniWriteTextTest, RefusalsNameTheFileAndTheReason) {
  TempDir dir;
  WriteBytes(dir.Path("ro.ini"), "[S]\r\nk=old\r\n");
  // The set-up calls use ASSERT: if one failed, the path would be refused for another reason, or
  // not at all.
  ASSERT_EQ(::chmod(dir.Path("ro.ini").c_str(), 0444), 0);
  ASSERT_EQ(::mkdir(dir.Path("sub.ini").c_str(), 0755), 0);
  // Opening a FIFO for reading normally waits for a writer, so a write that tried to read it as a
  // plain file could hang here.
  ASSERT_EQ(::mkfifo(dir.Path("fifo.ini").c_str(), 0644), 0);
  ASSERT_EQ(::symlink(dir.Path("gone.ini").c_str(), dir.Path("dangling.ini").c_str()), 0);
  // Taken after the set-up, so that any entry added or lost by a refused write shows up.
  const std::string before = dir.Listing();
  // A refusal can arise at two points. The FIFO exists but cannot be read, so the write stops
  // before replacing anything and passes on the reader's reason. The read-only file reads well,
  // and the missing folder holds nothing to read, so those two fail in the replacement.
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {dir.Path("ro.ini"), "a read-only file"},
      {dir.Path("sub.ini"), SystemReason(EISDIR)},
      {dir.Path("fifo.ini"), "a FIFO, not a regular file"},
      {dir.Path("dangling.ini"), SystemReason(ENOENT) + " (the link leads to no file)"},
      {dir.Path("missing/Quarnel.ini"), SystemReason(ENOENT)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // FailureOf gives the message and the reason joined by " | ", so both are checked at once.
    EXPECT_EQ(testing::FailureOf([&] { IniWriteText(c.path, "S", "k", "new", RealFileSystem()); }),
              "Unable to write to " + c.path + " | " + c.reason);
    EXPECT_EQ(dir.Listing(), before);
  }
  EXPECT_EQ(ReadBytes(dir.Path("ro.ini")), "[S]\r\nk=old\r\n");
  EXPECT_EQ(IniReadText(dir.Path("ro.ini"), "S", "k", "dflt", RealFileSystem()), "old");
}

TEST(IniWriteTextsTest, LeavesTheBytesOfOneKeyWritesInOrderWithOneReplacement) {
  // Replaced, added, in another case, twice, with blanks and line breaks, empty.
  const IniWrite writes[] = {
      {"NameGame", " New name "}, {"sizemap", "500"}, {"Extra", "z"},   {"NameGame", "second"},
      {"Added", "v\r\nw"},        {"CountT", ""},     {"countb", "-1"}, {"Added", "last"},
  };
  // Each edit has to see the result of the one before: the first "Added" inserts a line with the
  // value "v  w", and the last must find that line and replace it, not add a second. "sizemap"
  // must likewise match a key in another letter case.
  for (const testing::IniFixture& fixture : testing::kIniFixtures) {
    SCOPED_TRACE(fixture.name);
    TempDir one_by_one, batch;
    // A fixture without content stands for a missing file, so both ways then have to create it.
    if (fixture.content) {
      WriteBytes(one_by_one.Path("s.ini"), *fixture.content);
      WriteBytes(batch.Path("s.ini"), *fixture.content);
    }
    for (const IniWrite& w : writes) {
      IniWriteText(one_by_one.Path("s.ini"), "Tavi-10", w.key, w.value, RealFileSystem());
    }
    FileFaults counter;  // no faults, counts the replacements
    // The replacements are counted in counter itself, so it is declared first and outlives the
    // file system.
    FaultyFileSystem files(counter);
    IniWriteTexts(batch.Path("s.ini"), "Tavi-10", writes, files);
    EXPECT_EQ(Visible(ReadBytes(batch.Path("s.ini"))),
              Visible(ReadBytes(one_by_one.Path("s.ini"))));
    // The eight edits are made in memory and reach the disk together.
    EXPECT_EQ(counter.replace_calls, 1);
    EXPECT_EQ(batch.Listing(), "s.ini\n");
  }
}

TEST(IniWriteTextsTest, FailedBatchLeavesTheFileAsItWas) {
  const IniWrite writes[] = {{"a", "1"}, {"b", "22"}, {"c", "333"}};
  const std::string before = "; keep\n[S]\na=old\nb=old\n";
  // 27 bytes, so the last one is at offset 26. The added line for c ends in CR LF although the old
  // lines end in LF, which counts one byte more.
  const std::size_t new_size = std::string("; keep\n[S]\na=1\nb=22\nc=333\r\n").size();
  struct {
    const char* what;
    FileFaults faults;
  } cases[] = {
      {"create", testing::FaultsWith([](FileFaults& f) { f.fail_create = true; })},
      {"write at 0", testing::FaultsWith([](FileFaults& f) { f.fail_write_at = 0; })},
      {"write at the last byte",
       testing::FaultsWith([&](FileFaults& f) { f.fail_write_at = new_size - 1; })},
      {"sync", testing::FaultsWith([](FileFaults& f) { f.fail_sync = true; })},
      {"rename", testing::FaultsWith([](FileFaults& f) { f.fail_rename = true; })},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.Path("f.ini");
    WriteBytes(path, before);
    FaultyFileSystem files(c.faults);
    EXPECT_EQ(testing::FileErrorOf([&] { IniWriteTexts(path, "S", writes, files); }),
              "Unable to write to " + path);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(dir.Listing(), "f.ini\n");
  }
  // The edge: with the fault one byte past the new file, the batch gets through.
  TempDir dir;
  WriteBytes(dir.Path("f.ini"), before);
  // The same fault at offset 27 is never reached, which shows that the row for the last byte did
  // test the final byte.
  FileFaults faults{.fail_write_at = new_size};
  FaultyFileSystem files(faults);
  IniWriteTexts(dir.Path("f.ini"), "S", writes, files);
  EXPECT_EQ(ReadBytes(dir.Path("f.ini")), "; keep\n[S]\na=1\nb=22\nc=333\r\n");
}

TEST(IniWriteTextsTest, AWriteThatWouldPassTheSizeLimitFailsTheWholeBatch) {
  // At the limit: the second write would grow the file past it, the third would shrink it
  // again; one key write after another would fail at the second, so the batch fails at all.
  const std::string head = "[S]\r\na=1\r\nb=x\r\nc=";
  // The head takes 17 bytes and the final line end 2, so the filler makes the file exactly 4194304
  // bytes. That size is still accepted, since only a larger one is refused.
  const std::string file = head + std::string(kMaxIniFileBytes - head.size() - 2, 'c') + "\r\n";
  ASSERT_EQ(file.size(), kMaxIniFileBytes);
  // The first write keeps the size, and the second brings it to 4194305. The size is checked after
  // each edit, so the shorter value for c does not rescue the batch.
  const IniWrite writes[] = {{"a", "2"}, {"b", "xx"}, {"c", "short"}};
  TempDir dir;
  const std::string path = dir.Path("big.ini");
  WriteBytes(path, file);
  EXPECT_EQ(testing::FileErrorOf([&] { IniWriteTexts(path, "S", writes, RealFileSystem()); }),
            "Unable to write to " + path);
  // The first write had already succeeded in memory, so an unchanged file shows that the batch
  // stopped before the replacement.
  EXPECT_EQ(ReadBytes(path), file);
  EXPECT_EQ(dir.Listing(), "big.ini\n");
}

}  // namespace
}  // namespace quarnel
