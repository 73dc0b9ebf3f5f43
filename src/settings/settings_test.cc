#include "settings/settings.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "files/files.h"
#include "settings/ini.h"
#include "testing/child_process.h"
#include "testing/file_faults.h"
#include "testing/ini_fixtures.h"
#include "testing/settings_text.h"
#include "testing/temp_dir.h"
#include "testing/tmpfs_mount.h"
#include "text/text.h"

namespace quarnel {
namespace {

using testing::ChildProcess;
using testing::FaultyFileSystem;
using testing::FileFaults;
using testing::ReadBytes;
using testing::SettingsText;
using testing::TempDir;
using testing::TmpfsMount;
using testing::WriteBytes;

constexpr const char* kDefaultFile =
    "[Tavi-10]\r\n"
    "NameGame=Kesmor1\r\n"
    "SizeMap=300\r\n"
    "Rc=25.00\r\n"
    "Kc=0.7000\r\n"
    "CountHW=1\r\n"
    "CountDW=2\r\n"
    "CountS=1\r\n"
    "CountB=2\r\n"
    "CountN=3\r\n"
    "CountR=2\r\n"
    "CountT=5\r\n";

void ExpectSame(const Settings& a, const Settings& b) {
  EXPECT_EQ(a.SizeMap, b.SizeMap);
  EXPECT_EQ(a.Rc, b.Rc);
  EXPECT_EQ(a.Kc, b.Kc);
  EXPECT_EQ(a.NameGame, b.NameGame);
  EXPECT_EQ(a.CountHW, b.CountHW);
  EXPECT_EQ(a.CountDW, b.CountDW);
  EXPECT_EQ(a.CountS, b.CountS);
  EXPECT_EQ(a.CountB, b.CountB);
  EXPECT_EQ(a.CountN, b.CountN);
  EXPECT_EQ(a.CountR, b.CountR);
  EXPECT_EQ(a.CountT, b.CountT);
}

// The message StoreSettings fails with, or "" when it succeeds.
std::string StoreError(const std::string& folder, const Settings& settings,
                       FileSystem& files = RealFileSystem()) {
  return testing::FileErrorOf([&] { StoreSettings(folder, settings, files); });
}

TEST(SettingsTest, NoFileLoadsDefaultsAndStoreCreatesTheDefaultFile) {
  TempDir dir;
  EXPECT_EQ(SettingsPath(dir.Folder()), dir.Folder() + "Quarnel.ini");
  const Settings loaded = LoadSettings(dir.Folder(), RealFileSystem());
  ExpectSame(loaded, Settings{});
  EXPECT_EQ(loaded.SizeMap, 300);
  EXPECT_EQ(loaded.Kc, 0.7);
  EXPECT_EQ(loaded.NameGame, "Kesmor1");
  EXPECT_EQ(dir.Listing(), "");

  StoreSettings(dir.Folder(), loaded, RealFileSystem());
  EXPECT_EQ(ReadBytes(dir.Path("Quarnel.ini")), kDefaultFile);
  EXPECT_EQ(dir.Listing(), "Quarnel.ini\n");
  StoreSettings(dir.Folder(), LoadSettings(dir.Folder(), RealFileSystem()), RealFileSystem());
  EXPECT_EQ(ReadBytes(dir.Path("Quarnel.ini")), kDefaultFile);
}

TEST(SettingsTest, StoreThenLoadGivesTheValuesInTheirStoredForm) {
  TempDir dir;
  Settings s;
  s.SizeMap = -2147483647 - 1;
  s.Rc = 12.345;  // stored as 12.35 (the nearest double is above the half)
  s.Kc = -0.00005;
  s.NameGame = "  \xC8\xE3\xF0\xE0 7  ";
  s.CountHW = 0;
  s.CountDW = -3;
  s.CountS = 2147483647;
  s.CountB = 4;
  s.CountN = 5;
  s.CountR = 6;
  s.CountT = 7;
  StoreSettings(dir.Folder(), s, RealFileSystem());
  Settings expected = s;
  expected.Rc = 12.35;
  expected.Kc = -0.0001;
  expected.NameGame = "\xC8\xE3\xF0\xE0 7";
  ExpectSame(LoadSettings(dir.Folder(), RealFileSystem()), expected);

  // The same as one step, in a folder of its own.
  TempDir other;
  ExpectSame(StoreAndReloadSettings(other.Folder(), s, RealFileSystem()), expected);
  EXPECT_EQ(ReadBytes(other.Path("Quarnel.ini")), ReadBytes(dir.Path("Quarnel.ini")));
}

TEST(SettingsTest, TwoInstancesStoringAndReloadingTogetherEachGetTheirOwnValues) {
  // Two instances in one folder press their buttons again and again. Each store and
  // read-back is one step, so each reads back exactly what it stored, never the other's
  // values or a mix of both; the lock leaves no file of its own.
  constexpr int kRounds = 40;
  TempDir dir;
  Settings first;
  first.NameGame = "First";
  Settings second;
  second.SizeMap = 500;
  second.Rc = 30.25;
  second.Kc = 0.5;
  second.NameGame = "Second";
  second.CountHW = 2;
  second.CountDW = 3;
  second.CountS = 4;
  second.CountB = 5;
  second.CountN = 6;
  second.CountR = 7;
  second.CountT = 8;
  auto instance = [&dir](const Settings& mine) {
    return [&dir, mine](const auto&) {
      for (int round = 0; round < kRounds; ++round) {
        const Settings back = StoreAndReloadSettings(dir.Folder(), mine, RealFileSystem());
        if (SettingsText(back) != SettingsText(mine)) {
          return "round " + std::to_string(round) + " read back " + SettingsText(back);
        }
      }
      return std::string();
    };
  };
  ChildProcess one(instance(first));
  ChildProcess two(instance(second));
  EXPECT_EQ(one.Result(std::chrono::seconds(120)).value_or("<hung>"), "");
  EXPECT_EQ(two.Result(std::chrono::seconds(120)).value_or("<hung>"), "");
  EXPECT_EQ(dir.Listing(), "Quarnel.ini\n");
  const std::string last = SettingsText(LoadSettings(dir.Folder(), RealFileSystem()));
  EXPECT_TRUE(last == SettingsText(first) || last == SettingsText(second)) << last;
}

// AsStored gives, without a file, what a real store and load give back.
TEST(SettingsTest, AsStoredIsWhatAStoreAndLoadGiveBack) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const std::string longName = std::string(2046, 'a') + "  b";  // cut inside the blanks
  struct {
    Settings in;
    const char* what;
  } cases[] = {
      {{}, "defaults"},
      {{.SizeMap = -2147483647 - 1, .Rc = 12.345, .Kc = -0.00005}, "extremes and halves"},
      {{.SizeMap = 2147483647, .Rc = -0.004, .Kc = -0.0}, "negative zeros"},
      {{.Rc = 1e40, .Kc = 1e-9}, "exponent notation and a value that rounds to zero"},
      {{.Rc = std::nan(""), .Kc = kInf}, "not numbers"},
      {{.Rc = -kInf, .Kc = std::numeric_limits<double>::max()}, "the largest values"},
      {{.Rc = 25.456, .Kc = 0.71234, .NameGame = "  \xC8\xE3\xF0\xE0 7  "}, "trimmed name"},
      {{.NameGame = "\tTab\t"}, "tabs around the name"},
      {{.NameGame = "two\r\nlines\n"}, "line breaks in the name"},
      {{.NameGame = " \t "}, "blank name"},
      {{.NameGame = ""}, "empty name"},
      {{.NameGame = "[Tavi-10]=;#x"}, "INI characters"},
      {{.NameGame = longName}, "a name longer than a value read back"},
      {{.CountHW = -1,
        .CountDW = 0,
        .CountS = 2147483647,
        .CountB = -2147483647 - 1,
        .CountN = 7,
        .CountR = 8,
        .CountT = 9},
       "counts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    StoreSettings(dir.Folder(), c.in, RealFileSystem());
    ExpectSame(AsStored(c.in), LoadSettings(dir.Folder(), RealFileSystem()));
  }
  EXPECT_EQ(AsStored({.NameGame = longName}).NameGame, std::string(2046, 'a'));
  EXPECT_EQ(AsStored({.Rc = 25.456}).Rc, 25.46);
}

TEST(SettingsTest, ReadsEachKeyByItsGrammar) {
  struct {
    const char* line;
    Settings expected;  // only the field of the line's key is checked
  } cases[] = {
      {"SizeMap=300.75", {.SizeMap = 300}},
      {"SizeMap=300.9", {.SizeMap = 300}},
      {"SizeMap=-5.5", {.SizeMap = -5}},
      {"SizeMap=1e3", {.SizeMap = 1000}},
      {"SizeMap= 42 ", {.SizeMap = 42}},
      {"SizeMap=abc", {.SizeMap = 300}},
      {"SizeMap=", {.SizeMap = 300}},
      {"SizeMap=1,5", {.SizeMap = 300}},
      {"SizeMap=2147483647.9", {.SizeMap = 2147483647}},
      {"SizeMap=-2147483648.9", {.SizeMap = -2147483647 - 1}},
      {"SizeMap=2147483648", {.SizeMap = 300}},
      {"SizeMap=-3e9", {.SizeMap = 300}},
      {"SizeMap=1e400", {.SizeMap = 300}},
      {"Rc=25.456", {.Rc = 25.456}},
      {"Rc=x", {.Rc = 25.0}},
      {"Kc=0.71234", {.Kc = 0.71234}},
      {"Kc=", {.Kc = 0.7}},
      {"NameGame=", {.NameGame = ""}},
      {"NameGame= Alpha 7 ", {.NameGame = "Alpha 7"}},
      {"NameGame=\tAlpha\t", {.NameGame = "Alpha"}},
      {"Other=1", {.NameGame = "Kesmor1"}},
      {"CountT=-2", {.CountT = -2}},
      {"CountT=+9", {.CountT = 9}},
      {"CountT=3.5", {.CountT = 5}},
      {"CountT=two", {.CountT = 5}},
      {"CountT=3000000000", {.CountT = 5}},
      {"CountT=", {.CountT = 5}},
      {"CountT=0x10", {.CountT = 5}},
      {"CountHW=-0", {.CountHW = 0}},
      {"CountDW=12", {.CountDW = 12}},
      {"CountS=13", {.CountS = 13}},
      {"CountB=14", {.CountB = 14}},
      {"CountN=15", {.CountN = 15}},
      {"CountR=16", {.CountR = 16}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteBytes(dir.Path("Quarnel.ini"), std::string("[Tavi-10]\r\n") + c.line + "\r\n");
    const Settings got = LoadSettings(dir.Folder(), RealFileSystem());
    const std::string key(c.line, std::strchr(c.line, '='));
    const Settings d;
    // Every field the line does not name keeps its default.
    Settings want = d;
    if (key == "SizeMap") want.SizeMap = c.expected.SizeMap;
    if (key == "Rc") want.Rc = c.expected.Rc;
    if (key == "Kc") want.Kc = c.expected.Kc;
    if (key == "NameGame" || key == "Other") want.NameGame = c.expected.NameGame;
    if (key == "CountHW") want.CountHW = c.expected.CountHW;
    if (key == "CountDW") want.CountDW = c.expected.CountDW;
    if (key == "CountS") want.CountS = c.expected.CountS;
    if (key == "CountB") want.CountB = c.expected.CountB;
    if (key == "CountN") want.CountN = c.expected.CountN;
    if (key == "CountR") want.CountR = c.expected.CountR;
    if (key == "CountT") want.CountT = c.expected.CountT;
    SCOPED_TRACE(c.line);
    ExpectSame(got, want);
  }
}

TEST(SettingsTest, RealsWithMoreDecimalsAreStoredAgainInTheirShortForm) {
  TempDir dir;
  const std::string path = dir.Path("Quarnel.ini");
  WriteBytes(path, "[Tavi-10]\r\nRc=25.456\r\nKc=0.71234\r\n");
  const Settings s = LoadSettings(dir.Folder(), RealFileSystem());
  EXPECT_EQ(s.Rc, 25.456);
  EXPECT_EQ(s.Kc, 0.71234);
  StoreSettings(dir.Folder(), s, RealFileSystem());
  EXPECT_EQ(ReadBytes(path),
            "[Tavi-10]\r\nRc=25.46\r\nKc=0.7123\r\nNameGame=Kesmor1\r\nSizeMap=300\r\n"
            "CountHW=1\r\nCountDW=2\r\nCountS=1\r\nCountB=2\r\nCountN=3\r\nCountR=2\r\n"
            "CountT=5\r\n");
}

TEST(SettingsTest, StoreKeepsCommentsOtherSectionsUnknownKeysAndLineEnds) {
  TempDir dir;
  const std::string path = dir.Path("Quarnel.ini");
  WriteBytes(path,
             "; written by hand\n"
             "[Window]\n"
             "Left=10\n"
             "\n"
             "[tavi-10]\n"
             "# old name below\n"
             "namegame=Old\n"
             "Extra=\xC0\xC1\n"
             "CountT=9\n"
             "\n"
             "[Last]\n"
             "SizeMap=77");
  Settings s;
  s.NameGame = "New";
  StoreSettings(dir.Folder(), s, RealFileSystem());
  EXPECT_EQ(ReadBytes(path),
            "; written by hand\n"
            "[Window]\n"
            "Left=10\n"
            "\n"
            "[tavi-10]\n"
            "# old name below\n"
            "namegame=New\n"
            "Extra=\xC0\xC1\n"
            "CountT=5\n"
            "SizeMap=300\r\n"
            "Rc=25.00\r\n"
            "Kc=0.7000\r\n"
            "CountHW=1\r\n"
            "CountDW=2\r\n"
            "CountS=1\r\n"
            "CountB=2\r\n"
            "CountN=3\r\n"
            "CountR=2\r\n"
            "\n"
            "[Last]\n"
            "SizeMap=77");
  ExpectSame(LoadSettings(dir.Folder(), RealFileSystem()), s);
}

TEST(SettingsTest, ReadOnlyFileFailsAtTheFirstKeyAndStillLoads) {
  TempDir dir;
  const std::string path = dir.Path("Quarnel.ini");
  WriteBytes(path, "[Tavi-10]\r\nNameGame=Keep\r\nCountT=8\r\n");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  FileFaults counter;  // no faults, counts the attempts
  FaultyFileSystem files(counter);
  EXPECT_EQ(StoreError(dir.Folder(), Settings{}, files), "Unable to write to " + path);
  EXPECT_EQ(counter.replace_calls, 1);  // it stopped at "NameGame"
  EXPECT_EQ(ReadBytes(path), "[Tavi-10]\r\nNameGame=Keep\r\nCountT=8\r\n");
  EXPECT_EQ(dir.Listing(), "Quarnel.ini\n");
  const Settings s = LoadSettings(dir.Folder(), RealFileSystem());
  EXPECT_EQ(s.NameGame, "Keep");
  EXPECT_EQ(s.CountT, 8);
}

TEST(SettingsTest, UnwritableFolderFailsAndCreatesNothing) {
  TempDir dir;
  FileFaults faults;
  faults.fail_create = true;
  FaultyFileSystem files(faults);
  EXPECT_EQ(StoreError(dir.Folder(), Settings{}, files),
            "Unable to write to " + dir.Folder() + "Quarnel.ini");
  EXPECT_EQ(faults.replace_calls, 1);
  EXPECT_EQ(dir.Listing(), "");
}

TEST(SettingsTest, ReadOnlyFileSystemFailsAndCreatesNothing) {
  TempDir dir;
  const std::string folder = dir.Path("ro");
  TmpfsMount mount(folder, "", MS_RDONLY);
  if (!mount.mounted()) GTEST_SKIP() << "cannot mount a read-only tmpfs here: " << mount.error();
  EXPECT_EQ(StoreError(folder + "/", Settings{}), "Unable to write to " + folder + "/Quarnel.ini");
  EXPECT_NE(::access((folder + "/Quarnel.ini").c_str(), F_OK), 0);
  ExpectSame(LoadSettings(folder + "/", RealFileSystem()), Settings{});
}

TEST(SettingsTest, AFaultAtTheLastByteLeavesEveryKeyAsItWas) {
  // The eleven keys go to the disk as one file: a fault anywhere in it, even in its last
  // byte (the last key's line), leaves no key written.
  TempDir dir;
  const std::string path = dir.Path("Quarnel.ini");
  WriteBytes(path, kDefaultFile);
  Settings s;
  s.NameGame = "Alpha";
  s.SizeMap = 500;
  s.CountT = 6;
  FileFaults faults;
  faults.fail_write_at = std::string(kDefaultFile).size() - 3;  // "Alpha" is two bytes shorter
  FaultyFileSystem files(faults);
  EXPECT_EQ(StoreError(dir.Folder(), s, files), "Unable to write to " + path);
  EXPECT_EQ(faults.replace_calls, 1);
  EXPECT_EQ(ReadBytes(path), kDefaultFile);
  EXPECT_EQ(dir.Listing(), "Quarnel.ini\n");
}

// The store as eleven one-key writes one after another: the reference for the one write.
void StoreKeyByKey(const std::string& folder, const Settings& s) {
  const std::string path = SettingsPath(folder);
  IniWriteText(path, kSettingsSection, "NameGame", s.NameGame, RealFileSystem());
  IniWriteInt(path, kSettingsSection, "SizeMap", s.SizeMap, RealFileSystem());
  IniWriteText(path, kSettingsSection, "Rc", RealToText(s.Rc, 2), RealFileSystem());
  IniWriteText(path, kSettingsSection, "Kc", RealToText(s.Kc, 4), RealFileSystem());
  IniWriteInt(path, kSettingsSection, "CountHW", s.CountHW, RealFileSystem());
  IniWriteInt(path, kSettingsSection, "CountDW", s.CountDW, RealFileSystem());
  IniWriteInt(path, kSettingsSection, "CountS", s.CountS, RealFileSystem());
  IniWriteInt(path, kSettingsSection, "CountB", s.CountB, RealFileSystem());
  IniWriteInt(path, kSettingsSection, "CountN", s.CountN, RealFileSystem());
  IniWriteInt(path, kSettingsSection, "CountR", s.CountR, RealFileSystem());
  IniWriteInt(path, kSettingsSection, "CountT", s.CountT, RealFileSystem());
}

TEST(SettingsTest, StoreWritesOnceTheBytesOfElevenKeyWrites) {
  Settings changed;
  changed.NameGame = " \xC8\xE3\xF0\xE0\t7 ";
  changed.SizeMap = -1;
  changed.Rc = 25.456;
  changed.Kc = 0.71234;
  changed.CountHW = 0;
  changed.CountT = 2147483647;
  for (const Settings& s : {Settings{}, changed}) {
    for (const testing::IniFixture& fixture : testing::kIniFixtures) {
      SCOPED_TRACE(std::string(fixture.name) + " with " + SettingsText(s));
      TempDir key_by_key, at_once;
      if (fixture.content) {
        WriteBytes(key_by_key.Path("Quarnel.ini"), *fixture.content);
        WriteBytes(at_once.Path("Quarnel.ini"), *fixture.content);
      }
      StoreKeyByKey(key_by_key.Folder(), s);
      FileFaults counter;  // no faults, counts the replacements
      FaultyFileSystem files(counter);
      StoreSettings(at_once.Folder(), s, files);
      EXPECT_EQ(ReadBytes(at_once.Path("Quarnel.ini")), ReadBytes(key_by_key.Path("Quarnel.ini")));
      EXPECT_EQ(counter.replace_calls, 1);
      EXPECT_EQ(at_once.Listing(), "Quarnel.ini\n");
    }
  }
}

}  // namespace
}  // namespace quarnel
