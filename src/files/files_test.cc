#include "files/files.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "testing/child_process.h"
#include "testing/file_faults.h"
#include "testing/memory_file_system.h"
#include "testing/temp_dir.h"
#include "testing/tmpfs_mount.h"

namespace quarnel {
namespace {

using testing::ChildProcess;
using testing::FaultsWith;
using testing::FaultyFileSystem;
using testing::FileFaults;
using testing::MemoryFileSystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::TmpfsMount;
using testing::WriteBytes;

// How long a child process may take before it counts as hung.
constexpr std::chrono::seconds kChildLimit{20};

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

// A content abandoned after any amount of it, more than a buffer included, is never seen.
TEST(ReplaceFileTest, AbandonedContentKeepsTheOldFile) {
  for (const std::size_t before : {std::size_t{0}, std::size_t{10}, std::size_t{200000}}) {
    TempDir dir;
    const std::string path = dir.Path("f.txt");
    WriteBytes(path, "old");
    EXPECT_EQ(ReplaceFile(path,
                          [before](FileSink& sink) {
                            sink.Write(std::string(before, 'n'));
                            sink.Abandon();
                            sink.Write("after");
                          }),
              ReplaceStatus::kWriteFailed)
        << before;
    EXPECT_EQ(ReadBytes(path), "old") << before;
    EXPECT_EQ(dir.Listing(), "f.txt\n") << before;
  }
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
    FaultyFileSystem files(c.faults);
    EXPECT_EQ(ReplaceFile(path, std::string(100000, 'n'), files), c.expected) << c.what;
    EXPECT_EQ(ReadBytes(path), "old content") << c.what;
    EXPECT_EQ(dir.Listing(), "keep.txt\n") << c.what;
  }
}

TEST(ReplaceFileTest, WriteThatFitsBeforeTheFaultSucceeds) {
  TempDir dir;
  FileFaults faults;
  faults.fail_write_at = 5;
  FaultyFileSystem files(faults);
  EXPECT_EQ(ReplaceFile(dir.Path("f"), "12345", files), ReplaceStatus::kOk);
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

// What a read in a child process gave: the content, "<none>", or "<hung>" when the child
// did not end in time (a read that waits for a writer or reads without end).
std::string ReadInChild(const std::string& path, std::uint64_t limit) {
  ChildProcess child([&](const auto&) {
    const std::optional<std::string> content = ReadFile(path, limit);
    return content ? *content : std::string("<none>");
  });
  return child.Result(kChildLimit).value_or("<hung>");
}

TEST(ReadFileTest, ReadsOnlyRegularFilesUpToTheLimit) {
  TempDir dir;
  WriteBytes(dir.Path("b"), std::string("a\0b\r\n", 5));
  WriteBytes(dir.Path("ten"), "0123456789");
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", dir.Path("zero").c_str()), 0);
  ASSERT_EQ(::symlink(dir.Path("b").c_str(), dir.Path("link").c_str()), 0);
  const struct {
    std::string path;
    std::uint64_t limit;
    std::string expected;
  } cases[] = {
      {dir.Path("b"), 100, std::string("a\0b\r\n", 5)},
      {dir.Path("link"), 100, std::string("a\0b\r\n", 5)},
      {dir.Path("ten"), 10, "0123456789"},
      {dir.Path("ten"), 9, "<none>"},
      {dir.Path("none"), 100, "<none>"},
      {dir.Folder(), 100, "<none>"},
      {dir.Path("fifo"), 100, "<none>"},
      {dir.Path("zero"), 1 << 20, "<none>"},
      {"/dev/null", 100, "<none>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " limit " + std::to_string(c.limit));
    EXPECT_EQ(ReadInChild(c.path, c.limit), c.expected);
  }
}

TEST(ReplaceFileTest, EveryNameTheFileSystemTakesCanBeReplaced) {
  // The temporary file's name is short, so the target's own name is the only limit (255
  // bytes here).
  const struct {
    std::size_t length;
    ReplaceStatus expected;
  } cases[] = {
      {1, ReplaceStatus::kOk},
      {243, ReplaceStatus::kOk},
      {248, ReplaceStatus::kOk},
      {255, ReplaceStatus::kOk},
      {256, ReplaceStatus::kCannotCreate},
      {400, ReplaceStatus::kCannotCreate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("name of " + std::to_string(c.length) + " bytes");
    TempDir dir;
    const std::string name(c.length, 'n');
    EXPECT_EQ(ReplaceFile(dir.Path(name), "first"), c.expected);
    if (c.expected == ReplaceStatus::kOk) {
      EXPECT_EQ(ReplaceFile(dir.Path(name), "second"), ReplaceStatus::kOk);
      EXPECT_EQ(ReadBytes(dir.Path(name)), "second");
      EXPECT_EQ(dir.Listing(), name + "\n");
    } else {
      EXPECT_EQ(dir.Listing(), "");
    }
  }
}

TEST(TemporaryNameTest, OnlyOurPatternIsOurs) {
  const struct {
    const char* name;
    bool ours;
  } cases[] = {
      {".qtmp.AbC123", true},   {".qtmp.000000", true},  {".qtmp.abc12", false},
      {".qtmp.abc1234", false}, {".qtmp.ab-123", false}, {"qtmp.abc1234", false},
      {".qtmp.abc12.", false},  {".QTMP.abc123", false}, {".Quarnel.ini.abc123", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsTemporaryName(c.name), c.ours) << c.name;
}

// Locks a file as a save in progress holds its temporary file: on an open file description
// of its own, as another process would.
class HeldLock {
 public:
  explicit HeldLock(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY)) {
    locked_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~HeldLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool locked() const { return locked_; }

 private:
  int fd_;
  bool locked_ = false;
};

TEST(RemoveStaleTemporariesTest, RemovesOnlyOurUnlockedFiles) {
  TempDir dir;
  WriteBytes(dir.Path(".qtmp.Stale1"), "left by a killed save");
  WriteBytes(dir.Path(".qtmp.stale2"), "");
  WriteBytes(dir.Path(".qtmp.Locked"), "a save in progress");
  WriteBytes(dir.Path(".qtmp.abc12"), "not our pattern");
  WriteBytes(dir.Path(".Kesmor1.rep.abc123"), "not our pattern");
  WriteBytes(dir.Path("target"), "kept");
  ASSERT_EQ(::mkdir(dir.Path(".qtmp.Folder").c_str(), 0755), 0);
  ASSERT_EQ(::symlink(dir.Path("target").c_str(), dir.Path(".qtmp.Link00").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.Path(".qtmp.Fifo00").c_str(), 0644), 0);
  const std::string kept =
      ".Kesmor1.rep.abc123\n.qtmp.Fifo00\n.qtmp.Folder\n.qtmp.Link00\n.qtmp.Locked\n"
      ".qtmp.abc12\ntarget\n";
  HeldLock lock(dir.Path(".qtmp.Locked"));
  ASSERT_TRUE(lock.locked());

  EXPECT_EQ(RemoveStaleTemporaries(dir.Folder()), 2);
  EXPECT_EQ(dir.Listing(), kept);
  EXPECT_EQ(ReadBytes(dir.Path("target")), "kept");
  EXPECT_EQ(ReadBytes(dir.Path(".qtmp.Locked")), "a save in progress");

  // Each save cleans its folder first, and keeps what is locked.
  WriteBytes(dir.Path(".qtmp.Stale3"), "");
  ASSERT_EQ(ReplaceFile(dir.Path("written"), "saved"), ReplaceStatus::kOk);
  EXPECT_EQ(dir.Listing(), kept + "written\n");
  EXPECT_EQ(RemoveStaleTemporaries(dir.Path("missing")), 0);
}

TEST(RemoveStaleTemporariesTest, SaveOfAnotherProcessIsKeptUntilItIsKilled) {
  TempDir dir;
  WriteBytes(dir.Path("Kesmor1.rep"), "older report");
  // A second instance whose save stops half way, as if it were stuck or killed there.
  ChildProcess save([&](const std::function<void()>& ready) {
    ReplaceFile(dir.Path("Kesmor1.rep"), [&](FileSink& sink) {
      sink.Write(std::string(100000, 'r'));
      ready();
      ::pause();
    });
    return std::string("save ended");
  });
  ASSERT_TRUE(save.WaitReady(kChildLimit));
  const std::string during = dir.Listing();
  ASSERT_TRUE(during.starts_with(".qtmp.")) << during;

  // Neither a start-up clean-up nor this process's own save takes its file.
  EXPECT_EQ(RemoveStaleTemporaries(dir.Folder()), 0);
  ASSERT_EQ(ReplaceFile(dir.Path("Quarnel.ini"), "[Tavi-10]\r\n"), ReplaceStatus::kOk);
  EXPECT_EQ(dir.Listing(), during + "Quarnel.ini\n");

  save.Kill();  // kill -9 in the middle of the save
  EXPECT_EQ(dir.Listing(), during + "Quarnel.ini\n");
  EXPECT_EQ(RemoveStaleTemporaries(dir.Folder()), 1);
  EXPECT_EQ(dir.Listing(), "Kesmor1.rep\nQuarnel.ini\n");
  EXPECT_EQ(ReadBytes(dir.Path("Kesmor1.rep")), "older report");
}

TEST(LockFolderTest, ASecondHolderWaitsUntilTheFirstLetsGoOrDies) {
  TempDir dir;
  ChildProcess holder([&](const std::function<void()>& ready) {
    const auto lock = RealFileSystem().LockFolder(dir.Folder());
    if (!lock) return std::string("no lock");
    ready();
    ::pause();
    return std::string();
  });
  ASSERT_TRUE(holder.WaitReady(kChildLimit));
  std::atomic<bool> locked{false};
  std::thread second([&] {
    const auto lock = RealFileSystem().LockFolder(dir.Folder());
    locked = lock != nullptr;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(locked);  // still waiting
  holder.Kill();
  second.join();
  EXPECT_TRUE(locked);
  EXPECT_EQ(dir.Listing(), "");  // the lock made no file
  EXPECT_EQ(RealFileSystem().LockFolder(dir.Path("missing")), nullptr);
}

// The program's folder and the user's home, each writable or a read-only file system.
TEST(ChooseFolderTest, ProgramFolderWhenWritableElseTheUsersElseTheProgramsAgain) {
  enum Choice { kProgram, kUser };
  const struct {
    const char* name;
    bool programReadOnly, homeReadOnly, userFolderExists;
    Choice expected;
  } cases[] = {
      {"writable program folder", false, false, false, kProgram},
      {"writable program folder, the user's folder there too", false, false, true, kProgram},
      {"read-only program folder, the user's folder missing", true, false, false, kUser},
      {"read-only program folder, the user's folder there", true, false, true, kUser},
      {"neither writable", true, true, false, kProgram},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir root;
    const std::string program = root.Path("program") + "/";
    const std::string home = root.Path("home");
    const std::string user = home + "/.config/Quarnel/";
    std::filesystem::create_directories(program);
    std::filesystem::create_directories(home);
    if (c.userFolderExists) std::filesystem::create_directories(user);
    std::optional<TmpfsMount> programMount, homeMount;
    if (c.programReadOnly) programMount.emplace(program, "", MS_RDONLY);
    if (c.homeReadOnly) homeMount.emplace(home, "", MS_RDONLY);
    if ((programMount && !programMount->mounted()) || (homeMount && !homeMount->mounted())) {
      GTEST_SKIP() << "cannot mount a read-only tmpfs here";
    }
    EXPECT_EQ(RealFileSystem().FolderWritable(program), !c.programReadOnly);

    const std::string chosen = ChooseFolder(program, user);
    EXPECT_EQ(chosen, c.expected == kProgram ? program : user);
    // The user's folder is made only when it is used.
    EXPECT_EQ(std::filesystem::is_directory(user), c.userFolderExists || c.expected == kUser);
    EXPECT_TRUE(RealFileSystem().FolderWritable(chosen) || (c.programReadOnly && c.homeReadOnly));
  }
}

// The same choice over folders of every kind, the user's folder that is there but cannot be
// written among them.
TEST(ChooseFolderTest, TakesOnlyAFolderThatCanBeWritten) {
  enum Choice { kProgram, kUser };
  enum User { kMissing, kThere, kThereReadOnly, kCannotBeMade, kNone };
  const struct {
    const char* name;
    bool programWritable;
    User user;
    Choice expected;
  } cases[] = {
      {"writable program folder", true, kMissing, kProgram},
      {"writable program folder, the user's folder there", true, kThere, kProgram},
      {"the user's folder missing", false, kMissing, kUser},
      {"the user's folder there", false, kThere, kUser},
      {"the user's folder there but read-only", false, kThereReadOnly, kProgram},
      {"the user's folder cannot be made", false, kCannotBeMade, kProgram},
      {"no user's folder known", false, kNone, kProgram},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    const std::string program = "/opt/quarnel/";
    const std::string home = "/home/gm";
    const std::string user = c.user == kNone ? "" : home + "/.config/Quarnel/";
    files.AddFolder(program);
    files.AddFolder(home);
    if (!c.programWritable) files.SetReadOnly(program);
    if (c.user == kThere || c.user == kThereReadOnly) files.AddFolder(user);
    if (c.user == kThereReadOnly) files.SetReadOnly(user);
    if (c.user == kCannotBeMade) files.SetReadOnly(home);

    EXPECT_EQ(ChooseFolder(program, user, files), c.expected == kProgram ? program : user);
    // The user's folder is made only when it is used.
    if (c.user == kMissing) {
      EXPECT_EQ(files.Exists(user), c.expected == kUser);
    }
  }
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
