#include "files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

// How a file is replaced, and who may remove a temporary file:
// - The new content goes into a temporary file ".qtmp.XXXXXX" in the target's folder, which
//   is flushed to disk and then renamed over the target, so the target is always either the
//   old file or the whole new one.
// - The temporary file holds an exclusive flock from just after it is made until it is
//   renamed or removed. The clean-up removes a file of the pattern only while holding its
//   lock itself, and only when the name still leads to the file it locked.
// - A fresh temporary file may be opened by a clean-up before its maker locks it. The maker
//   then fails to lock it, or locks it after the clean-up removed it (no link left); either
//   way it leaves the name to the clean-up and makes another.
// - Where flock is not supported, files are written unlocked and the clean-up removes none.
namespace quarnel {
namespace {

// Makes of a temporary name before giving up when clean-ups keep taking them.
constexpr int kCreateAttempts = 16;

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file descriptor closed at the end of its scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Gives up the descriptor without closing it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Writes all of bytes: 0, or the errno of the write that failed.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

[[noreturn]] void Fail(FileFailure failure, const std::string& path, std::string reason) {
  throw FileError(failure, path, std::move(reason));
}

// Why a file of this type is not read or replaced.
std::string NotRegularReason(mode_t mode) {
  if (S_ISDIR(mode)) return SystemReason(EISDIR);
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  return "not a regular file";
}

// A path the system would cut short at its first NUL byte is no path of ours.
bool HoldsNul(const std::string& path) { return path.find('\0') != std::string::npos; }
constexpr const char* kNulReason = "the name holds a NUL byte";

std::string TooLargeReason(std::uint64_t limit) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  if (limit >= kMiB && limit % kMiB == 0) {
    return "larger than " + std::to_string(limit / kMiB) + " MiB";
  }
  return "larger than " + std::to_string(limit) + " bytes";
}

void SyncFolder(const std::string& folder) {
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
}

// Takes an exclusive flock without waiting: 0 when held, else the errno (EWOULDBLOCK when
// someone else holds it).
int TryLock(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

class DiskTemporaryFile : public TemporaryFile {
 public:
  // shown: the path the caller asked to replace, which errors name.
  DiskTemporaryFile(int fd, std::string path, std::string target, std::string shown)
      : fd_(fd), path_(std::move(path)), target_(std::move(target)), shown_(std::move(shown)) {}
  ~DiskTemporaryFile() override {
    if (fd_.valid()) Discard();
  }

  void Write(std::string_view bytes) override {
    if (const int error = WriteAll(fd_.get(), bytes)) Failed(error);
    written_ += bytes.size();
    StartWriteback();
  }

  void Sync() override {
    if (::fsync(fd_.get()) != 0) Failed(errno);
  }

  void Commit() override {
    // Renamed while still locked, so that no clean-up can take it between close and rename.
    if (::rename(path_.c_str(), target_.c_str()) != 0) Failed(errno);
    // The content is on disk already (Sync), so an error on closing loses nothing.
    fd_.Reset();
    // Make the rename itself durable; a failure here loses nothing that was there before.
    SyncFolder(FolderOf(target_));
  }

  void Discard() override {
    if (!fd_.valid()) return;
    ::unlink(path_.c_str());
    fd_.Reset();
  }

 private:
  [[noreturn]] void Failed(int error) const {
    Fail(FileFailure::kWriteFailed, shown_, SystemReason(error));
  }

  // Once a few megabytes are written, asks the system to begin writing them to the disk
  // without waiting, so that a long file's Sync waits only for its last bytes. A hint: an
  // error here is ignored (Sync reports what matters).
  void StartWriteback() {
#if defined(__linux__)
    if (written_ - writtenBack_ < kWritebackStep) return;
    ::sync_file_range(fd_.get(), static_cast<off_t>(writtenBack_),
                      static_cast<off_t>(written_ - writtenBack_), SYNC_FILE_RANGE_WRITE);
    writtenBack_ = written_;
#endif
  }

  static constexpr std::uint64_t kWritebackStep = std::uint64_t{4} << 20;

  Fd fd_;
  std::uint64_t written_ = 0, writtenBack_ = 0;  // bytes written, and those asked to go to disk
  std::string path_;
  std::string target_;
  std::string shown_;
};

class DiskFolderLock : public FolderLock {
 public:
  explicit DiskFolderLock(int fd) : fd_(fd) {}

 private:
  Fd fd_;  // closing it releases the lock
};

// Where a replacement of `path` really lands: path itself, or the file a symbolic link there
// leads to. The link is followed only as far as the kernel lets this process open it for
// writing (without creating or truncating anything), so that its checks of links (such as
// fs.protected_symlinks in a sticky folder) hold for the rename as they would for a write.
// The target is what that open reached; a device or a FIFO is looked at, never opened.
std::string ReplacedTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  const auto fail = [&path](std::string reason) {
    Fail(FileFailure::kCannotCreate, path, std::move(reason));
  };
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0) {
    if (errno == ENOENT) fail(SystemReason(ENOENT) + " (the link leads to no file)");
    fail(SystemReason(errno));
  }
  if (!S_ISREG(target.st_mode)) fail(NotRegularReason(target.st_mode));
  Fd fd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) fail(SystemReason(errno));
  char resolved[PATH_MAX];
  const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
  const ssize_t n = ::readlink(self.c_str(), resolved, sizeof resolved - 1);
  if (n > 0 && resolved[0] == '/') return std::string(resolved, static_cast<std::size_t>(n));
  if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
  fail(SystemReason(errno));
  return path;
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool NameTooLong(const std::string& folder, const std::string& name) {
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 && name.size() > static_cast<std::size_t>(limit);
}

// Writes into a temporary file through a buffer; a failed write throws out of Write.
class BufferedSink : public FileSink {
 public:
  explicit BufferedSink(TemporaryFile& file) : file_(file) { buffer_.reserve(kBufferSize); }

  void Write(std::string_view bytes) override {
    if (abandoned_) return;
    if (buffer_.size() + bytes.size() > kBufferSize) {
      Flush();
      if (bytes.size() >= kBufferSize) {
        file_.Write(bytes);
        return;
      }
    }
    buffer_.append(bytes);
  }

  void Abandon() override {
    abandoned_ = true;
    buffer_.clear();
  }

  bool abandoned() const { return abandoned_; }

  // Writes out what is buffered.
  void Flush() {
    if (!buffer_.empty()) file_.Write(buffer_);
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kBufferSize = 1 << 16;

  TemporaryFile& file_;
  std::string buffer_;
  bool abandoned_ = false;
};

}  // namespace

std::string FileFailureText(FileFailure failure, const std::string& raw) {
  // A message is a C string: a NUL in the path would end it.
  std::string path;
  for (const char c : raw) {
    if (c == '\0') {
      path += "\\0";
    } else {
      path += c;
    }
  }
  switch (failure) {
    case FileFailure::kCannotRead:
      return "Cannot read " + path;
    case FileFailure::kCannotCreate:
      return "Cannot create file " + path;
    case FileFailure::kWriteFailed:
      return "Stream write error";
    case FileFailure::kUnableToWrite:
      return "Unable to write to " + path;
  }
  return "Cannot read " + path;
}

FileError::FileError(FileFailure failure, std::string path, std::string reason)
    : Error(FileFailureText(failure, path)),
      failure_(failure),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

std::string SystemReason(int error) {
  // strerror_r of the GNU C library: the text, in buf or in its own storage.
  char buf[256];
  return ::strerror_r(error, buf, sizeof buf);
}

bool IsTemporaryName(std::string_view name) {
  if (name.size() != kTemporaryPrefix.size() + 6 || !name.starts_with(kTemporaryPrefix)) {
    return false;
  }
  for (const char c : name.substr(kTemporaryPrefix.size())) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

std::string DiskFileSystem::Read(const std::string& path, std::uint64_t limit) {
  const auto fail = [&path](std::string reason) {
    Fail(FileFailure::kCannotRead, path, std::move(reason));
  };
  if (HoldsNul(path)) fail(kNulReason);
  // The type is looked at before opening, so that no device is even opened, and again on
  // the open file, which is what is read. Opening without blocking keeps a FIFO from
  // waiting for a writer.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) fail(SystemReason(errno));
  if (!S_ISREG(st.st_mode)) fail(NotRegularReason(st.st_mode));
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0) fail(SystemReason(errno));
  if (!S_ISREG(st.st_mode)) fail(NotRegularReason(st.st_mode));
  if (static_cast<std::uint64_t>(st.st_size) > limit) fail(TooLargeReason(limit));
  std::string content;
  content.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(SystemReason(errno));
    }
    // The file may have grown since fstat.
    if (content.size() + static_cast<std::size_t>(n) > limit) fail(TooLargeReason(limit));
    content.append(buffer, static_cast<std::size_t>(n));
  }
  return content;
}

bool DiskFileSystem::Exists(const std::string& path) {
  struct stat st {};
  return !HoldsNul(path) && ::stat(path.c_str(), &st) == 0;
}

std::unique_ptr<TemporaryFile> DiskFileSystem::CreateReplacement(const std::string& path) {
  const auto fail = [&path](std::string reason) {
    Fail(FileFailure::kCannotCreate, path, std::move(reason));
  };
  if (HoldsNul(path)) fail(kNulReason);
  const std::string target = ReplacedTarget(path);
  const std::string folder = FolderOf(target);
  RemoveStaleTemporaries(folder);
  if (NameTooLong(folder, BaseNameOf(target))) fail(SystemReason(ENAMETOOLONG));

  mode_t mode = NewFileMode();
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) fail(NotRegularReason(st.st_mode));
    // A rename would quietly replace a read-only file, so refuse it here; the missing write
    // bits count even for a user (root) whom they would not stop.
    if ((st.st_mode & 0222) == 0) fail("a read-only file");
    if (::access(target.c_str(), W_OK) != 0) fail(SystemReason(errno));
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    fail(SystemReason(errno));  // e.g. a name too long, a folder that cannot be searched
  }

  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string name = folder + "/" + std::string(kTemporaryPrefix) + "XXXXXX";
    Fd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd.valid()) fail(SystemReason(errno));
    const int locked = TryLock(fd.get());
    if (locked == EWOULDBLOCK) continue;  // a clean-up holds it and removes it
    struct stat made {};
    if (locked == 0 && (::fstat(fd.get(), &made) != 0 || made.st_nlink == 0)) continue;
    if (::fchmod(fd.get(), mode) != 0) {
      const int error = errno;
      ::unlink(name.c_str());
      fail(SystemReason(error));
    }
    return std::make_unique<DiskTemporaryFile>(fd.Release(), std::move(name), target, path);
  }
  fail("its temporary files were taken away " + std::to_string(kCreateAttempts) + " times");
  return nullptr;
}

int DiskFileSystem::RemoveStaleTemporaries(const std::string& folder) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return 0;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    if (IsTemporaryName(entry->d_name)) names.emplace_back(entry->d_name);
  }
  ::closedir(dir);

  int removed = 0;
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (const std::string& name : names) {
    const std::string path = prefix + name;
    Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat locked {};
    if (!fd.valid() || ::fstat(fd.get(), &locked) != 0 || !S_ISREG(locked.st_mode)) continue;
    // Another user's file is none of ours, whatever its name.
    if (locked.st_uid != ::geteuid()) continue;
    // Held by a save in progress, or no locks here to tell: keep it.
    if (TryLock(fd.get()) != 0) continue;
    struct stat now {};
    if (::lstat(path.c_str(), &now) != 0 || now.st_dev != locked.st_dev ||
        now.st_ino != locked.st_ino) {
      continue;
    }
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}

std::unique_ptr<FolderLock> DiskFileSystem::LockFolder(const std::string& folder) {
  Fd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return nullptr;
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return nullptr;
  }
  return std::make_unique<DiskFolderLock>(fd.Release());
}

FileSystem& RealFileSystem() {
  static DiskFileSystem disk;
  return disk;
}

std::string ReadFile(const std::string& path, std::uint64_t limit, FileSystem& files) {
  return files.Read(path, limit);
}

std::optional<std::string> ReadFileIfAny(const std::string& path, std::uint64_t limit,
                                         FileSystem& files, std::optional<FileError>* failure) {
  try {
    return files.Read(path, limit);
  } catch (const FileError& e) {
    if (failure != nullptr) failure->emplace(e);
    return std::nullopt;
  }
}

bool ReplaceFile(const std::string& path, const std::function<void(FileSink&)>& produce,
                 FileSystem& files) {
  // Destroying the temporary file on the way out of a failure removes it.
  const std::unique_ptr<TemporaryFile> temp = files.CreateReplacement(path);
  if (!temp) Fail(FileFailure::kCannotCreate, path, {});
  BufferedSink sink(*temp);
  produce(sink);
  if (sink.abandoned()) {
    temp->Discard();
    return false;
  }
  sink.Flush();
  temp->Sync();
  temp->Commit();
  return true;
}

void ReplaceFile(const std::string& path, std::string_view content, FileSystem& files) {
  ReplaceFile(
      path, [content](FileSink& sink) { sink.Write(content); }, files);
}

int RemoveStaleTemporaries(const std::string& folder, FileSystem& files) {
  return files.RemoveStaleTemporaries(folder);
}

bool DiskFileSystem::FolderWritable(const std::string& folder) {
  struct stat st {};
  return !HoldsNul(folder) && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool DiskFileSystem::MakeFolders(const std::string& folder) {
  if (HoldsNul(folder)) return false;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return std::filesystem::is_directory(folder, error);
}

std::string ChooseFolder(const std::string& programFolder, const std::string& userFolder,
                         FileSystem& files) {
  if (files.FolderWritable(programFolder) || userFolder.empty()) return programFolder;
  // Made here when missing; when that fails, the write into it fails and names it.
  files.MakeFolders(userFolder);
  return userFolder;
}

std::string ExecutableFolder() {
  char resolved[PATH_MAX];
  if (::realpath("/proc/self/exe", resolved) == nullptr) return "./";
  std::string folder = FolderOf(resolved);
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace quarnel
