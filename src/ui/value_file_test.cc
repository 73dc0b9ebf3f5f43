/*
 * Tests ValueFile against real files in a temporary folder: a round trip of awkward texts, the
 * reading of hand-edited, empty, oversized and missing files, and saves that fail partway. The
 * failing saves go through a file system with faults put in, and the folder listing afterwards
 * shows that nothing is left beside the older file.
 */
#include "ui/value_file.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/file_faults.h"
#include "testing/temp_dir.h"

namespace quarnel {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

TEST(ValueFileTest, KeepsAnyTextThroughTheFileAndMakesItsFolder) {
  TempDir dir;
  // Neither "config" nor "Quarnel" exists yet, so Save has to make both.
  const std::string path = dir.Path("config/Quarnel/window.conf");
  // Each text strains the format in its own way: "=" in a key and at a value's end, a backslash as
  // the last character, real line breaks beside a literal "\n", keys beyond ASCII, and an empty
  // value, which must come back as held and not as missing.
  const std::vector<std::pair<std::string, std::string>> values = {
      {"geometry", "AdnQywADAAAAAAA="},
      {"a=b", "c=d"},
      {"back\\slash", "ends with \\"},
      {"lines", "one\ntwo\r\nthree\\n"},
      {"preset/Крупная/NameGame", "Игра №1"},
      {"preset/Малая/NameGame", ""},
  };
  ValueFile file(path, RealFileSystem());
  for (const auto& [key, value] : values) file.SetValue(key, value);
  ASSERT_NO_THROW(file.Save());

  // A second object, so that the values compared below come from the file and not from the first
  // one's map.
  ValueFile again(path, RealFileSystem());
  again.Load();
  for (const auto& [key, value] : values) EXPECT_EQ(again.Value(key), value) << key;
  // The order is that of the UTF-8 bytes: "К" (D0 9A) comes before "М" (D0 9C).
  EXPECT_EQ(again.Keys("preset/"),
            (std::vector<std::string>{"preset/Крупная/NameGame", "preset/Малая/NameGame"}));
  EXPECT_EQ(again.Value("missing"), std::nullopt);
  again.Remove("a=b");
  // Removing a key that is not held changes nothing, so the count below falls by one and not by
  // two.
  again.Remove("missing");
  EXPECT_EQ(again.Keys().size(), values.size() - 1);
  // One line a value, nothing else in the folder.
  EXPECT_NE(ReadBytes(path).find("lines=one\\ntwo\\r\\nthree\\\\n\n"), std::string::npos);
  // The listing would show any temporary file that the replacing write had left behind.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path("config/Quarnel"))) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"window.conf"});
}

TEST(ValueFileTest, ReadsWhatItCanOfAnEditedFileAndNothingOfAnOversizedOne) {
  TempDir dir;
  const std::string path = dir.Path("state.conf");
  // In the first text "width" appears twice and 900, the later, wins; the line without "=" is
  // dropped, and the last line counts without a line end. The expected pairs stand in key order,
  // the empty key first.
  const struct {
    std::string text;
    std::vector<std::pair<std::string, std::string>> expected;
  } cases[] = {
      {"width=800\r\nno equals sign\n=empty key\nwidth=900\nlast=no line end",
       {{"", "empty key"}, {"last", "no line end"}, {"width", "900"}}},
      {"", {}},
      {std::string((1 << 20) + 1, 'x'), {}},
  };
  for (const auto& c : cases) {
    // Cut to 40 characters, since one of the texts is over a megabyte long.
    SCOPED_TRACE(c.text.substr(0, 40));
    WriteBytes(path, c.text);
    ValueFile file(path, RealFileSystem());
    file.SetValue("held", "before");  // replaced by what is read
    file.Load();
    std::vector<std::pair<std::string, std::string>> read;
    // The dereference holds because each key has just come from Keys.
    for (const std::string& key : file.Keys()) read.emplace_back(key, *file.Value(key));
    EXPECT_EQ(read, c.expected);
  }
  // Here the folder is missing as well as the file; Load must neither throw nor give values.
  ValueFile missing(dir.Path("nothing/here.conf"), RealFileSystem());
  missing.Load();
  EXPECT_TRUE(missing.Keys().empty());
}

TEST(ValueFileTest, AFailedSaveLeavesTheOlderFile) {
  TempDir dir;
  const std::string path = dir.Path("state.conf");
  WriteBytes(path, "older=1\n");
  // One fault stops the new file from being created, the other breaks off its writing; the line to
  // be saved is longer than three bytes, so the second fault is reached.
  const struct {
    testing::FileFaults faults;
    FileFailure expected;
  } cases[] = {
      {testing::FaultsWith([](testing::FileFaults& f) { f.fail_create = true; }),
       FileFailure::kCannotCreate},
      {testing::FaultsWith([](testing::FileFaults& f) { f.fail_write_at = 3; }),
       FileFailure::kWriteFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.expected));
    testing::FileFaults faults = c.faults;
    testing::FaultyFileSystem files(faults);
    ValueFile file(path, files);
    file.SetValue("newer", "a value longer than three bytes");
    // Caught by hand rather than with EXPECT_THROW, so that the error's kind and path can be
    // checked too.
    try {
      file.Save();
      ADD_FAILURE() << "saved";
    } catch (const FileError& e) {
      EXPECT_EQ(e.failure(), c.expected);
      EXPECT_EQ(e.path(), path);
    }
    // The older contents must survive whole, and the listing must show no half-written file beside
    // them.
    EXPECT_EQ(ReadBytes(path), "older=1\n");
    EXPECT_EQ(dir.Listing(), "state.conf\n");
  }
}

}  // namespace
}  // namespace quarnel
