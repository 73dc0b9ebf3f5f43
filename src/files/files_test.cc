#include "files/files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "testing/file_faults.h"
#include "testing/temp_dir.h"

namespace quarnel {
namespace {

using testing::FaultsWith;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

TEST(ReplaceFileTest, CreatesAndReplacesLeavingNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.Path("a.txt");
  ASSERT_EQ(ReplaceFile(path, "first"), ReplaceStatus::kOk);
  EXPECT_EQ(ReadBytes(path), "first");
  ASSERT_EQ(ReplaceFile(path, std::string(200000, 'x')), ReplaceStatus::kOk);
  EXPECT_EQ(ReadBytes(path), std::string(200000, 'x'));
  EXPECT_EQ(dir.Listing(), "a.txt\n");
}

TEST(ReplaceFileTest, StreamedWritesArriveInOrder) {
  TempDir dir;
  const std::string path = dir.Path("s.txt");
  std::string expected;
  ASSERT_EQ(ReplaceFile(path,
                        [&](FileSink& sink) {
                          for (int i = 0; i < 20000; ++i) {
                            const std::string piece = std::to_string(i) + "\r\n";
                            expected += piece;
                            sink.Write(piece);
                          }
                          sink.Write(std::string(100000, 'z'));
                          expected += std::string(100000, 'z');
                        }),
            ReplaceStatus::kOk);
  EXPECT_EQ(ReadBytes(path), expected);
}

TEST(ReplaceFileTest, EveryInjectedFaultKeepsTheOldFile) {
  struct Case {
    const char* what;
    FileFaults faults;
    ReplaceStatus expected;
  } cases[] = {
      {"create", FaultsWith([](FileFaults& f) { f.fail_create = true; }),
       ReplaceStatus::kCannotCreate},
      {"write at 0", FaultsWith([](FileFaults& f) { f.fail_write_at = 0; }),
       ReplaceStatus::kWriteFailed},
      {"write at 70000", FaultsWith([](FileFaults& f) { f.fail_write_at = 70000; }),
       ReplaceStatus::kWriteFailed},
      {"write at last byte", FaultsWith([](FileFaults& f) { f.fail_write_at = 99999; }),
       ReplaceStatus::kWriteFailed},
      {"sync", FaultsWith([](FileFaults& f) { f.fail_sync = true; }), ReplaceStatus::kWriteFailed},
      {"rename", FaultsWith([](FileFaults& f) { f.fail_rename = true; }),
       ReplaceStatus::kWriteFailed},
  };
  for (auto& c : cases) {
    TempDir dir;
    const std::string path = dir.Path("keep.txt");
    WriteBytes(path, "old content");
    {
      FileFaultScope scope(&c.faults);
      EXPECT_EQ(ReplaceFile(path, std::string(100000, 'n')), c.expected) << c.what;
    }
    EXPECT_EQ(ReadBytes(path), "old content") << c.what;
    EXPECT_EQ(dir.Listing(), "keep.txt\n") << c.what;
  }
}

TEST(ReplaceFileTest, WriteThatFitsBeforeTheFaultSucceeds) {
  TempDir dir;
  FileFaults faults;
  faults.fail_write_at = 5;
  FileFaultScope scope(&faults);
  EXPECT_EQ(ReplaceFile(dir.Path("f"), "12345"), ReplaceStatus::kOk);
  EXPECT_EQ(faults.replace_calls, 1);
}

TEST(ReplaceFileTest, RefusesReadOnlyFileAndFolder) {
  TempDir dir;
  const std::string path = dir.Path("ro.txt");
  WriteBytes(path, "keep");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(ReplaceFile(path, "new"), ReplaceStatus::kCannotCreate);
  EXPECT_EQ(ReadBytes(path), "keep");

  const std::string folder = dir.Path("sub");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  EXPECT_EQ(ReplaceFile(folder, "new"), ReplaceStatus::kCannotCreate);
  EXPECT_EQ(dir.Listing(), "ro.txt\nsub\n");
}

TEST(ReplaceFileTest, KeepsPermissionBitsAndWritesThroughLinks) {
  TempDir dir;
  const std::string path = dir.Path("p.txt");
  WriteBytes(path, "x");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(ReplaceFile(path, "y"), ReplaceStatus::kOk);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  const std::string link = dir.Path("link.txt");
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  ASSERT_EQ(ReplaceFile(link, "via link"), ReplaceStatus::kOk);
  EXPECT_EQ(ReadBytes(path), "via link");
  struct stat lst {};
  ASSERT_EQ(::lstat(link.c_str(), &lst), 0);
  EXPECT_TRUE(S_ISLNK(lst.st_mode));
}

TEST(ReadFileTest, MissingAndFolderGiveNothing) {
  TempDir dir;
  EXPECT_FALSE(ReadFile(dir.Path("none")).has_value());
  EXPECT_FALSE(ReadFile(dir.Folder()).has_value());
  WriteBytes(dir.Path("b"), std::string("a\0b\r\n", 5));
  EXPECT_EQ(ReadFile(dir.Path("b")).value(), std::string("a\0b\r\n", 5));
}

TEST(Cp1251ToUtf8Test, ConvertsCyrillicAndMarksTheUnmappedByte) {
  struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"Kesmor1", "Kesmor1"},
      {"\xCA\xE0\xF0\xF2\xE0", "\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0"},  // "Карта"
      {"\xB8", "\xD1\x91"},                                                  // ё
      {"a\x98"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp1251ToUtf8(c.in), c.out) << c.in;
}

TEST(ExecutableFolderTest, EndsInSlashAndHoldsThisProgram) {
  const std::string folder = ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  struct stat st {};
  EXPECT_EQ(::stat((folder + "files_test").c_str(), &st), 0) << folder;
}

}  // namespace
}  // namespace quarnel
