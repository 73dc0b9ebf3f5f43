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
using testing::FailureOf;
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
  ReplaceFile(path, "first", RealFileSystem());
  EXPECT_EQ(ReadBytes(path), "first");
  ReplaceFile(path, std::string(200000, 'x'), RealFileSystem());
  EXPECT_EQ(ReadBytes(path), std::string(200000, 'x'));
  EXPECT_EQ(dir.Listing(), "a.txt\n");
}

TEST(ReplaceFileTest, StreamedWritesArriveInOrder) {
  TempDir dir;
  const std::string path = dir.Path("s.txt");
  std::string expected;
  ASSERT_TRUE(ReplaceFile(
      path,
      [&](FileSink& sink) {
        for (int i = 0; i < 20000; ++i) {
          const std::string piece = std::to_string(i) + "\r\n";
          expected += piece;
          sink.Write(piece);
        }
        sink.Write(std::string(100000, 'z'));
        expected += std::string(100000, 'z');
      },
      RealFileSystem()));
  EXPECT_EQ(ReadBytes(path), expected);
}

// A content abandoned after any amount of it, more than a buffer included, is never seen.
TEST(ReplaceFileTest, AbandonedContentKeepsTheOldFile) {
  for (const std::size_t before : {std::size_t{0}, std::size_t{10}, std::size_t{200000}}) {
    TempDir dir;
    const std::string path = dir.Path("f.txt");
    WriteBytes(path, "old");
    EXPECT_FALSE(ReplaceFile(
        path,
        [before](FileSink& sink) {
          sink.Write(std::string(before, 'n'));
          sink.Abandon();
          sink.Write("after");
        },
        RealFileSystem()))
        << before;
    EXPECT_EQ(ReadBytes(path), "old") << before;
    EXPECT_EQ(dir.Listing(), "f.txt\n") << before;
  }
}

TEST(ReplaceFileTest, EveryInjectedFaultKeepsTheOldFile) {
  const std::string reason = testing::InjectedReason();
  struct Case {
    const char* what;
    FileFaults faults;
    std::string expected;  // with {} for the path
  } cases[] = {
      {"create", FaultsWith([](FileFaults& f) { f.fail_create = true; }),
       "Cannot create file {} | " + reason},
      {"write at 0", FaultsWith([](FileFaults& f) { f.fail_write_at = 0; }),
       "Stream write error | " + reason},
      {"write at 70000", FaultsWith([](FileFaults& f) { f.fail_write_at = 70000; }),
       "Stream write error | " + reason},
      {"write at last byte", FaultsWith([](FileFaults& f) { f.fail_write_at = 99999; }),
       "Stream write error | " + reason},
      {"sync", FaultsWith([](FileFaults& f) { f.fail_sync = true; }),
       "Stream write error | " + reason},
      {"rename", FaultsWith([](FileFaults& f) { f.fail_rename = true; }),
       "Stream write error | " + reason},
  };
  for (auto& c : cases) {
    TempDir dir;
    const std::string path = dir.Path("keep.txt");
    WriteBytes(path, "old content");
    FaultyFileSystem files(c.faults);
    std::string expected = c.expected;
    if (const auto at = expected.find("{}"); at != std::string::npos) expected.replace(at, 2, path);
    EXPECT_EQ(FailureOf([&] { ReplaceFile(path, std::string(100000, 'n'), files); }), expected)
        << c.what;
    EXPECT_EQ(ReadBytes(path), "old content") << c.what;
    EXPECT_EQ(dir.Listing(), "keep.txt\n") << c.what;
  }
}

TEST(ReplaceFileTest, WriteThatFitsBeforeTheFaultSucceeds) {
  TempDir dir;
  FileFaults faults;
  faults.fail_write_at = 5;
  FaultyFileSystem files(faults);
  EXPECT_EQ(FailureOf([&] { ReplaceFile(dir.Path("f"), "12345", files); }), "");
  EXPECT_EQ(faults.replace_calls, 1);
}

// path as a message writes it: a NUL as \0.
std::string WithoutNul(std::string path) {
  for (auto at = path.find('\0'); at != std::string::npos; at = path.find('\0', at)) {
    path.replace(at, 1, "\\0");
  }
  return path;
}

// Each refusal names the path asked for and the system's reason, and leaves the folder as
// it was: no file made, nothing replaced, no temporary file left.
TEST(ReplaceFileTest, EachRefusalNamesThePathAndTheReason) {
  TempDir dir;
  WriteBytes(dir.Path("ro.txt"), "keep");
  ASSERT_EQ(::chmod(dir.Path("ro.txt").c_str(), 0444), 0);
  WriteBytes(dir.Path("plain"), "a file");
  ASSERT_EQ(::mkdir(dir.Path("sub").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0644), 0);
  ASSERT_EQ(::symlink(dir.Path("loop2").c_str(), dir.Path("loop1").c_str()), 0);
  ASSERT_EQ(::symlink(dir.Path("loop1").c_str(), dir.Path("loop2").c_str()), 0);
  ASSERT_EQ(::symlink(dir.Path("gone.rep").c_str(), dir.Path("dangling.rep").c_str()), 0);
  ASSERT_EQ(::symlink(dir.Path("sub").c_str(), dir.Path("tosub").c_str()), 0);
  const std::string before = dir.Listing();
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {dir.Path("ro.txt"), "a read-only file"},
      {dir.Path("sub"), SystemReason(EISDIR)},
      {dir.Path("no/such.rep"), SystemReason(ENOENT)},
      {dir.Path("plain/x.rep"), SystemReason(ENOTDIR)},
      {dir.Path("fifo"), "a FIFO, not a regular file"},
      {"/dev/null", "a device, not a regular file"},
      {dir.Path("loop1"), SystemReason(ELOOP)},
      {dir.Path("dangling.rep"), SystemReason(ENOENT) + " (the link leads to no file)"},
      {dir.Path("tosub"), SystemReason(EISDIR)},
      {dir.Path(std::string(256, 'n')), SystemReason(ENAMETOOLONG)},
      // The system would take "ab" for the name.
      {dir.Path(std::string("ab\0cd.rep", 9)), "the name holds a NUL byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FailureOf([&] { ReplaceFile(c.path, "new", RealFileSystem()); }),
              "Cannot create file " + WithoutNul(c.path) + " | " + c.reason);
    EXPECT_EQ(dir.Listing(), before);
  }
  EXPECT_EQ(ReadBytes(dir.Path("ro.txt")), "keep");
}

TEST(ReplaceFileTest, KeepsPermissionBitsAndWritesThroughLinks) {
  TempDir dir;
  const std::string path = dir.Path("p.txt");
  WriteBytes(path, "x");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ReplaceFile(path, "y", RealFileSystem());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  const std::string link = dir.Path("link.txt");
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  ReplaceFile(link, "via link", RealFileSystem());
  EXPECT_EQ(ReadBytes(path), "via link");
  struct stat lst {};
  ASSERT_EQ(::lstat(link.c_str(), &lst), 0);
  EXPECT_TRUE(S_ISLNK(lst.st_mode));
}

// A program running from `path` (a copy of sleep), which the kernel will not let anyone open
// for writing while it runs; killed at the end.
class RunningProgram {
 public:
  explicit RunningProgram(const std::string& path) {
    std::filesystem::copy_file("/bin/sleep", path);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execl(path.c_str(), path.c_str(), "60", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Running once /proc names it as the program of the child.
    const auto until = std::chrono::steady_clock::now() + kChildLimit;
    while (!Runs(path) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ~RunningProgram() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool Runs(const std::string& path) const {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid_) + "/exe", ec);
    return !ec && exe == path;
  }

 private:
  pid_t pid_ = -1;
};

// A save through a link goes ahead only where this process may open the link for writing;
// the kernel refuses that for a running program's file, which a rename would replace.
TEST(ReplaceFileTest, LinkTheKernelWillNotOpenForWritingIsNotFollowed) {
  TempDir dir;
  const std::string program = dir.Path("program");
  RunningProgram running(program);
  ASSERT_TRUE(running.Runs(program));
  const std::string link = dir.Path("Kesmor1.rep");
  ASSERT_EQ(::symlink(program.c_str(), link.c_str()), 0);
  const std::string before = ReadBytes(program);

  EXPECT_EQ(FailureOf([&] { ReplaceFile(link, "report", RealFileSystem()); }),
            "Cannot create file " + link + " | " + SystemReason(ETXTBSY));
  EXPECT_EQ(ReadBytes(program), before);
  EXPECT_EQ(dir.Listing(), "Kesmor1.rep\nprogram\n");
}

// With fs.protected_symlinks, the kernel refuses to follow another user's link in a sticky
// folder that anyone may write; a save through it must be refused the same way, even for
// root.
TEST(ReplaceFileTest, OtherUsersLinkInAStickyFolderIsRefusedWhereTheKernelProtectsLinks) {
  if (ReadBytes("/proc/sys/fs/protected_symlinks") != "1\n") {
    GTEST_SKIP() << "fs.protected_symlinks is not 1 here";
  }
  TempDir dir;
  const std::string sticky = dir.Path("shared");
  ASSERT_EQ(::mkdir(sticky.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
  const std::string victim = dir.Path("roots.txt");
  WriteBytes(victim, "root's own");
  const std::string link = sticky + "/Kesmor1.rep";
  ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
  ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);

  EXPECT_EQ(FailureOf([&] { ReplaceFile(link, "report", RealFileSystem()); }),
            "Cannot create file " + link + " | " + SystemReason(EACCES));
  EXPECT_EQ(ReadBytes(victim), "root's own");
}

// What a read in a child process gave: the content, "<what()> | <reason>" of its error, or
// "<hung>" when the child did not end in time (a read that waits for a writer or reads
// without end).
std::string ReadInChild(const std::string& path, std::uint64_t limit) {
  ChildProcess child([&](const auto&) {
    try {
      return ReadFile(path, limit, RealFileSystem());
    } catch (const FileError& e) {
      return std::string(e.what()) + " | " + e.reason();
    }
  });
  return child.Result(kChildLimit).value_or("<hung>");
}

TEST(ReadFileTest, ReadsOnlyRegularFilesUpToTheLimitAndSaysWhyNot) {
  TempDir dir;
  WriteBytes(dir.Path("b"), std::string("a\0b\r\n", 5));
  WriteBytes(dir.Path("ten"), "0123456789");
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", dir.Path("zero").c_str()), 0);
  ASSERT_EQ(::symlink(dir.Path("b").c_str(), dir.Path("link").c_str()), 0);
  const std::string device = "a device, not a regular file";
  const struct {
    std::string path;
    std::uint64_t limit;
    std::string expected;  // the content, or the reason of "Cannot read <path>"
    bool read;
  } cases[] = {
      {dir.Path("b"), 100, std::string("a\0b\r\n", 5), true},
      {dir.Path("link"), 100, std::string("a\0b\r\n", 5), true},
      {dir.Path("ten"), 10, "0123456789", true},
      {dir.Path("ten"), 9, "larger than 9 bytes", false},
      {dir.Path("ten"), 0, "larger than 0 bytes", false},
      {dir.Path("none"), 100, SystemReason(ENOENT), false},
      {dir.Folder(), 100, SystemReason(EISDIR), false},
      {dir.Path("fifo"), 100, "a FIFO, not a regular file", false},
      {dir.Path("zero"), 1 << 20, device, false},
      {"/dev/null", 100, device, false},
      {dir.Path(std::string("b\0c", 3)), 100, "the name holds a NUL byte", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " limit " + std::to_string(c.limit));
    EXPECT_EQ(ReadInChild(c.path, c.limit),
              c.read ? c.expected : "Cannot read " + WithoutNul(c.path) + " | " + c.expected);
  }
}

TEST(ReadFileTest, LimitInMebibytesIsSaidSo) {
  TempDir dir;
  WriteBytes(dir.Path("big"), std::string((1 << 20) + 1, 'x'));
  EXPECT_EQ(FailureOf([&] { ReadFile(dir.Path("big"), 1 << 20, RealFileSystem()); }),
            "Cannot read " + dir.Path("big") + " | larger than 1 MiB");
}

TEST(ReplaceFileTest, EveryNameTheFileSystemTakesCanBeReplaced) {
  // The temporary file's name is short, so the target's own name is the only limit (255
  // bytes here).
  const struct {
    std::size_t length;
    bool taken;
  } cases[] = {
      {1, true}, {243, true}, {248, true}, {255, true}, {256, false}, {400, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("name of " + std::to_string(c.length) + " bytes");
    TempDir dir;
    const std::string name(c.length, 'n');
    const std::string failure =
        FailureOf([&] { ReplaceFile(dir.Path(name), "first", RealFileSystem()); });
    EXPECT_EQ(failure, c.taken ? ""
                               : "Cannot create file " + dir.Path(name) + " | " +
                                     SystemReason(ENAMETOOLONG));
    if (c.taken) {
      ReplaceFile(dir.Path(name), "second", RealFileSystem());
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

TEST(RemoveStaleTemporariesTest, RemovesOnlyOurUnlockedFilesOfThisUser) {
  TempDir dir;
  WriteBytes(dir.Path(".qtmp.Stale1"), "left by a killed save");
  // Another user's file of our pattern, in a folder both may write.
  WriteBytes(dir.Path(".qtmp.Other1"), "another user's");
  ASSERT_EQ(::chown(dir.Path(".qtmp.Other1").c_str(), 65534, 65534), 0);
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
      ".qtmp.Other1\n.qtmp.abc12\ntarget\n";
  HeldLock lock(dir.Path(".qtmp.Locked"));
  ASSERT_TRUE(lock.locked());

  EXPECT_EQ(RemoveStaleTemporaries(dir.Folder(), RealFileSystem()), 2);
  EXPECT_EQ(dir.Listing(), kept);
  EXPECT_EQ(ReadBytes(dir.Path("target")), "kept");
  EXPECT_EQ(ReadBytes(dir.Path(".qtmp.Locked")), "a save in progress");

  // Each save cleans its folder first, and keeps what is locked.
  WriteBytes(dir.Path(".qtmp.Stale3"), "");
  ReplaceFile(dir.Path("written"), "saved", RealFileSystem());
  EXPECT_EQ(dir.Listing(), kept + "written\n");
  EXPECT_EQ(RemoveStaleTemporaries(dir.Path("missing"), RealFileSystem()), 0);
}

TEST(RemoveStaleTemporariesTest, SaveOfAnotherProcessIsKeptUntilItIsKilled) {
  TempDir dir;
  WriteBytes(dir.Path("Kesmor1.rep"), "older report");
  // A second instance whose save stops half way, as if it were stuck or killed there.
  ChildProcess save([&](const std::function<void()>& ready) {
    ReplaceFile(
        dir.Path("Kesmor1.rep"),
        [&](FileSink& sink) {
          sink.Write(std::string(100000, 'r'));
          ready();
          ::pause();
        },
        RealFileSystem());
    return std::string("save ended");
  });
  ASSERT_TRUE(save.WaitReady(kChildLimit));
  const std::string during = dir.Listing();
  ASSERT_TRUE(during.starts_with(".qtmp.")) << during;

  // Neither a start-up clean-up nor this process's own save takes its file.
  EXPECT_EQ(RemoveStaleTemporaries(dir.Folder(), RealFileSystem()), 0);
  ReplaceFile(dir.Path("Quarnel.ini"), "[Tavi-10]\r\n", RealFileSystem());
  EXPECT_EQ(dir.Listing(), during + "Quarnel.ini\n");

  save.Kill();  // kill -9 in the middle of the save
  EXPECT_EQ(dir.Listing(), during + "Quarnel.ini\n");
  EXPECT_EQ(RemoveStaleTemporaries(dir.Folder(), RealFileSystem()), 1);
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

// The program's folder and the user's home, each writable or a read-only file system. Where
// the program's folder cannot be written, the user's is taken even when it cannot be made,
// so that the failure names the file that was really tried.
TEST(ChooseFolderTest, ProgramFolderWhenWritableElseTheUsers) {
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
      {"neither writable", true, true, false, kUser},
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

    const std::string chosen = ChooseFolder(program, user, RealFileSystem());
    EXPECT_EQ(chosen, c.expected == kProgram ? program : user);
    // The user's folder is made only when it is used, and where it can be.
    EXPECT_EQ(std::filesystem::is_directory(user),
              c.userFolderExists || (c.expected == kUser && !c.homeReadOnly));
    EXPECT_EQ(RealFileSystem().FolderWritable(chosen), !(c.programReadOnly && c.homeReadOnly));
    EXPECT_EQ(ChooseFolder(program, "", RealFileSystem()), program);
  }
}

// The same choice over folders of every kind, the user's folder that is there but cannot be
// written among them.
// Where the program's folder cannot be written, the user's folder is taken even when it
// cannot be written or made either, so that the failure names the file really tried there.
TEST(ChooseFolderTest, TakesTheUsersFolderWhereTheProgramsCannotBeWritten) {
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
      {"the user's folder there but read-only", false, kThereReadOnly, kUser},
      {"the user's folder cannot be made", false, kCannotBeMade, kUser},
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
