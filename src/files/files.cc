#include "files/files.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace quarnel {
namespace {

FileFaults* g_faults = nullptr;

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

// Writes into a file descriptor through a buffer; remembers the first failure.
class FdSink : public FileSink {
 public:
  explicit FdSink(int fd) : fd_(fd) { buffer_.reserve(kBufferSize); }

  void Write(std::string_view bytes) override {
    if (failed_) return;
    if (buffer_.size() + bytes.size() > kBufferSize) {
      Flush();
      if (failed_) return;
      if (bytes.size() >= kBufferSize) {
        WriteOut(bytes);
        return;
      }
    }
    buffer_.append(bytes);
  }

  // Writes out what is buffered; returns false when anything failed.
  bool Flush() {
    if (!failed_ && !buffer_.empty()) WriteOut(buffer_);
    buffer_.clear();
    return !failed_;
  }

 private:
  static constexpr std::size_t kBufferSize = 1 << 16;

  void WriteOut(std::string_view bytes) {
    if (g_faults && g_faults->fail_write_at) {
      const std::uint64_t limit = *g_faults->fail_write_at;
      if (written_ + bytes.size() > limit) {
        const auto allowed = static_cast<std::size_t>(limit > written_ ? limit - written_ : 0);
        WriteAll(bytes.substr(0, allowed));
        failed_ = true;
        return;
      }
    }
    WriteAll(bytes);
  }

  void WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        failed_ = true;
        return;
      }
      written_ += static_cast<std::uint64_t>(n);
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  int fd_;
  std::string buffer_;
  std::uint64_t written_ = 0;
  bool failed_ = false;
};

// Where a replacement of `path` really lands: the target of a symbolic link, else path.
std::string ResolveTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
  }
  return path;
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::optional<std::string> ReadFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(content).str();
}

ReplaceStatus ReplaceFile(const std::string& path, const std::function<void(FileSink&)>& produce) {
  if (g_faults) ++g_faults->replace_calls;
  const std::string target = ResolveTarget(path);

  mode_t mode = NewFileMode();
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return ReplaceStatus::kCannotCreate;
    // A rename would quietly replace a read-only file, so refuse it here; the missing write
    // bits count even for a user (root) whom they would not stop.
    if ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) {
      return ReplaceStatus::kCannotCreate;
    }
    mode = st.st_mode & 07777;
  }

  std::string temp = FolderOf(target) + "/." + BaseNameOf(target) + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = (g_faults && g_faults->fail_create) ? -1 : ::mkstemp(name.data());
  if (fd < 0) return ReplaceStatus::kCannotCreate;
  temp.assign(name.data());

  bool ok = ::fchmod(fd, mode) == 0;
  FdSink sink(fd);
  produce(sink);
  ok = sink.Flush() && ok;
  if (ok && (g_faults && g_faults->fail_sync)) ok = false;
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && (g_faults && g_faults->fail_rename)) ok = false;
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(temp.c_str());
    return ReplaceStatus::kWriteFailed;
  }
  // Make the rename itself durable; a failure here loses nothing that was there before.
  const int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return ReplaceStatus::kOk;
}

ReplaceStatus ReplaceFile(const std::string& path, std::string_view content) {
  return ReplaceFile(path, [content](FileSink& sink) { sink.Write(content); });
}

FileFaultScope::FileFaultScope(FileFaults* faults) : previous_(g_faults) { g_faults = faults; }
FileFaultScope::~FileFaultScope() { g_faults = previous_; }

std::string Cp1251ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  iconv_t cd = ::iconv_open("UTF-8", "WINDOWS-1251");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // No converter: keep ASCII, mark the rest.
    for (unsigned char c : text)
      out += c < 128 ? std::string(1, static_cast<char>(c)) : "\xEF\xBF\xBD";
    return out;
  }
  std::string input(text);
  char* in = input.data();
  std::size_t in_left = input.size();
  char buffer[256];
  while (in_left > 0) {
    char* dst = buffer;
    std::size_t dst_left = sizeof buffer;
    const std::size_t r = ::iconv(cd, &in, &in_left, &dst, &dst_left);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // A byte with no character in the code page.
      out += "\xEF\xBF\xBD";
      ++in;
      --in_left;
    }
  }
  ::iconv_close(cd);
  return out;
}

std::string ExecutableFolder() {
  char resolved[PATH_MAX];
  if (::realpath("/proc/self/exe", resolved) == nullptr) return "./";
  std::string folder = FolderOf(resolved);
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace quarnel
