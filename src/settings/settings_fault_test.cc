// The settings file under faults: a write that fails anywhere keeps the older file as it
// was, and hand-edited or foreign files load by the INI rules without crashing.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "files/files.h"
#include "settings/ini.h"
#include "settings/settings.h"
#include "testing/child_process.h"
#include "testing/file_faults.h"
#include "testing/settings_text.h"
#include "testing/temp_dir.h"
#include "testing/tmpfs_mount.h"

namespace quarnel {
namespace {

using namespace std::string_literals;
using testing::FaultsWith;
using testing::FaultyFileSystem;
using testing::FileFaults;
using testing::ReadBytes;
using testing::SettingsText;
using testing::TempDir;
using testing::TmpfsMount;
using testing::WriteBytes;

// A file as a user may have left it: comments, another section, CR-only and LF-only lines.
const std::string kOlderFile =
    "; kept by hand\r\n[Tavi-10]\r\nNameGame=\xC8\xE3\xF0\xE0\r\nSizeMap=512\rRc=30.00\n"
    "[Other]\r\nKey=1\r\n[Tavi-10]\r\nCountT=9";

FileFaults WriteFailsAt(std::uint64_t at) {
  return FaultsWith([at](FileFaults& f) { f.fail_write_at = at; });
}

std::string StoreError(const std::string& folder, const Settings& settings,
                       FileSystem& files = RealFileSystem()) {
  return testing::FileErrorOf([&] { StoreSettings(folder, settings, files); });
}

TEST(SettingsFaultTest, FailedWriteAnywhereKeepsTheOlderFile) {
  Settings s;
  s.NameGame = "Alpha";
  // The size of the file the store makes from the older one, without faults.
  TempDir clean;
  WriteBytes(clean.Path("Quarnel.ini"), kOlderFile);
  StoreSettings(clean.Folder(), s, RealFileSystem());
  const std::uint64_t new_size = ReadBytes(clean.Path("Quarnel.ini")).size();
  struct {
    const char* name;
    FileFaults faults;
  } cases[] = {
      {"create", FaultsWith([](FileFaults& f) { f.fail_create = true; })},
      {"write at 0", WriteFailsAt(0)},
      {"write at 1", WriteFailsAt(1)},
      {"write in the middle", WriteFailsAt(new_size / 2)},
      {"write at the last byte", WriteFailsAt(new_size - 1)},
      {"sync", FaultsWith([](FileFaults& f) { f.fail_sync = true; })},
      {"rename", FaultsWith([](FileFaults& f) { f.fail_rename = true; })},
  };
  for (auto& c : cases) {
    TempDir dir;
    const std::string path = dir.Path("Quarnel.ini");
    WriteBytes(path, kOlderFile);
    FaultyFileSystem files(c.faults);
    EXPECT_EQ(StoreError(dir.Folder(), s, files), "Unable to write to " + path) << c.name;
    EXPECT_EQ(c.faults.replace_calls, 1) << c.name;  // one replacement for all keys
    EXPECT_EQ(ReadBytes(path), kOlderFile) << c.name;
    EXPECT_EQ(dir.Listing(), "Quarnel.ini\n") << c.name;
  }
  // The same fault one byte later lets the store through: the fault was at the edge.
  TempDir dir;
  WriteBytes(dir.Path("Quarnel.ini"), kOlderFile);
  FileFaults faults{.fail_write_at = new_size};
  FaultyFileSystem files(faults);
  EXPECT_EQ(StoreError(dir.Folder(), s, files), "");
  EXPECT_EQ(ReadBytes(dir.Path("Quarnel.ini")), ReadBytes(clean.Path("Quarnel.ini")));
}

TEST(SettingsFaultTest, FullFileSystemKeepsTheOlderFile) {
  TempDir dir;
  const std::string folder = dir.Path("small");
  TmpfsMount fs(folder, "size=64k");
  if (!fs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << fs.error();
  const std::string path = folder + "/Quarnel.ini";
  WriteBytes(path, kOlderFile);
  ASSERT_TRUE(testing::FillUp(folder + "/filler"));
  EXPECT_EQ(StoreError(folder + "/", Settings{}), "Unable to write to " + path);
  EXPECT_EQ(ReadBytes(path), kOlderFile);
  ASSERT_EQ(std::remove((folder + "/filler").c_str()), 0);
  std::string names;  // no temporary file was left behind
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names += entry.path().filename().string() + "\n";
  }
  EXPECT_EQ(names, "Quarnel.ini\n");
  // With room again the same store succeeds.
  EXPECT_EQ(StoreError(folder + "/", Settings{}), "");
  EXPECT_EQ(LoadSettings(folder + "/", RealFileSystem()).NameGame, "Kesmor1");
}

// The type of what is at path (not following a link) and its size, e.g. "fifo 0".
std::string WhatIsAt(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "nothing";
  const char* type = S_ISREG(st.st_mode)    ? "file"
                     : S_ISLNK(st.st_mode)  ? "link"
                     : S_ISFIFO(st.st_mode) ? "fifo"
                                            : "other";
  return std::string(type) + " " + std::to_string(st.st_size);
}

TEST(SettingsFaultTest, APathThatIsNoSettingsFileLoadsDefaultsAndIsNotWritten) {
  // The load and the store run in a child process, which is killed if it hangs.
  const std::string keys = "[Tavi-10]\r\nSizeMap=500\r\n";
  const std::string padding = ";" + std::string(kMaxIniFileBytes - keys.size() - 3, 'p') + "\r\n";
  ASSERT_EQ(keys.size() + padding.size(), kMaxIniFileBytes);
  Settings with500;
  with500.SizeMap = 500;
  const struct {
    const char* what;
    std::function<void(const std::string& path)> make;
    Settings loaded;
  } cases[] = {
      {"FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },
       Settings{}},
      {"link to /dev/zero",
       [](const std::string& path) { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); },
       Settings{}},
      {"file one byte over the limit",
       [&](const std::string& path) { WriteBytes(path, keys + padding + "x"); }, Settings{}},
      // Read, but not written: the new line would take it over the limit.
      {"file at the limit", [&](const std::string& path) { WriteBytes(path, keys + padding); },
       with500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.Path("Quarnel.ini");
    c.make(path);
    const std::string before = WhatIsAt(path);
    testing::ChildProcess child([&](const auto&) {
      const std::string loaded = SettingsText(LoadSettings(dir.Folder(), RealFileSystem()));
      return loaded + " | " + StoreError(dir.Folder(), with500);
    });
    EXPECT_EQ(child.Result(std::chrono::seconds(30)).value_or("<hung>"),
              SettingsText(c.loaded) + " | Unable to write to " + path);
    EXPECT_EQ(WhatIsAt(path), before);
    EXPECT_EQ(dir.Listing(), "Quarnel.ini\n");
  }
}

TEST(SettingsFaultTest, ForeignAndHandEditedFilesLoadByTheIniRules) {
  const std::string long_name(3000, 'n');
  Settings defaults;
  auto with = [&defaults](auto change) {
    Settings s = defaults;
    change(s);
    return s;
  };
  struct {
    const char* what;
    std::string content;
    Settings expected;
  } cases[] = {
      {"Windows-1251 name",
       "[Tavi-10]\r\nNameGame=\xCA\xE5\xF1\xEC\xEE\xF0 \xB9"
       "1\r\n",
       with([](Settings& s) {
         s.NameGame =
             "\xCA\xE5\xF1\xEC\xEE\xF0 \xB9"
             "1";
       })},
      {"LF-only lines", "[Tavi-10]\nSizeMap=400\nRc=30.5\nKc=0.25\nCountHW=2\n",
       with([](Settings& s) {
         s.SizeMap = 400;
         s.Rc = 30.5;
         s.Kc = 0.25;
         s.CountHW = 2;
       })},
      {"byte-order mark", "\xEF\xBB\xBF[Tavi-10]\r\nCountDW=4\r\n",
       with([](Settings& s) { s.CountDW = 4; })},
      // Only the first 2047 characters of a value come back.
      {"long name", "[Tavi-10]\r\nNameGame=" + long_name + "\r\nCountS=3\r\n",
       with([&long_name](Settings& s) {
         s.NameGame = long_name.substr(0, 2047);
         s.CountS = 3;
       })},
      {"long number cut to a valid one", "[Tavi-10]\r\nCountT=7" + std::string(2046, ' ') + "x\r\n",
       with([](Settings& s) { s.CountT = 7; })},
      // Too large for a double even when cut; valid only when cut.
      {"long numbers",
       "[Tavi-10]\r\nSizeMap=" + std::string(2100, '9') + "\r\nRc=26." + std::string(2100, '0') +
           "x\r\n",
       with([](Settings& s) { s.Rc = 26; })},
      // A section written twice reads as one; the first line of a key wins.
      {"section twice",
       "[Tavi-10]\r\nCountB=6\r\n[Other]\r\nCountN=1\r\n[Tavi-10]\r\nCountB=8\r\nCountN=4\r\n",
       with([](Settings& s) {
         s.CountB = 6;
         s.CountN = 4;
       })},
      {"NUL bytes and garbage", "\0\xFF[\r\n[Tavi-10\r\nCountR=-3\r\n=\r\n\0=\0\r\nKc=1\0\r\n"s,
       with([](Settings& s) { s.CountR = -3; })},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteBytes(dir.Path("Quarnel.ini"), c.content);
    const Settings s = LoadSettings(dir.Folder(), RealFileSystem());
    EXPECT_EQ(s.SizeMap, c.expected.SizeMap) << c.what;
    EXPECT_EQ(s.Rc, c.expected.Rc) << c.what;
    EXPECT_EQ(s.Kc, c.expected.Kc) << c.what;
    EXPECT_EQ(s.NameGame, c.expected.NameGame) << c.what;
    EXPECT_EQ(s.CountHW, c.expected.CountHW) << c.what;
    EXPECT_EQ(s.CountDW, c.expected.CountDW) << c.what;
    EXPECT_EQ(s.CountS, c.expected.CountS) << c.what;
    EXPECT_EQ(s.CountB, c.expected.CountB) << c.what;
    EXPECT_EQ(s.CountN, c.expected.CountN) << c.what;
    EXPECT_EQ(s.CountR, c.expected.CountR) << c.what;
    EXPECT_EQ(s.CountT, c.expected.CountT) << c.what;
  }
}

}  // namespace
}  // namespace quarnel
