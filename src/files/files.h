// The one layer that touches the disk: whole-file reads, atomic replacement, file names.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quarnel {

// A file could not be written. what() is the text shown to the user, e.g.
// "Unable to write to /path/Quarnel.ini".
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole content of the file at path, or nullopt when it is missing, is a folder or
// cannot be read.
std::optional<std::string> ReadFile(const std::string& path);

// Receives the bytes of a file being written; buffers them and reports the first failure.
class FileSink {
 public:
  virtual ~FileSink() = default;
  // Appends bytes. After a failure further writes are ignored.
  virtual void Write(std::string_view bytes) = 0;
};

enum class ReplaceStatus {
  kOk,
  kCannotCreate,  // the path is a folder or a read-only file, or no temporary file could be made
  kWriteFailed,   // writing, flushing or renaming the temporary file failed
};

// Writes a new content for path through a temporary file in the same folder and an atomic
// rename; `produce` writes the bytes into the sink. On any failure the old file (if any) is
// untouched and no temporary file is left. An existing file without write permission (no
// write bit, or not writable for this user) is refused with kCannotCreate. The new file
// keeps the old file's permission bits.
ReplaceStatus ReplaceFile(const std::string& path, const std::function<void(FileSink&)>& produce);

// ReplaceFile with a ready content.
ReplaceStatus ReplaceFile(const std::string& path, std::string_view content);

// Faults for tests to inject into ReplaceFile; in effect while a FileFaultScope lives.
struct FileFaults {
  bool fail_create = false;                    // making the temporary file fails
  std::optional<std::uint64_t> fail_write_at;  // writing fails once this many bytes are out
  bool fail_sync = false;                      // flushing to disk fails
  bool fail_rename = false;                    // the final rename fails
  int replace_calls = 0;                       // counts ReplaceFile calls while in effect
};

class FileFaultScope {
 public:
  explicit FileFaultScope(FileFaults* faults);
  ~FileFaultScope();
  FileFaultScope(const FileFaultScope&) = delete;
  FileFaultScope& operator=(const FileFaultScope&) = delete;

 private:
  FileFaults* previous_;
};

// Windows-1251 text converted to UTF-8 (for names on disk and messages); bytes that have no
// character in Windows-1251 (0x98) become U+FFFD.
std::string Cp1251ToUtf8(std::string_view text);

// The folder that holds the running program (from /proc/self/exe, links resolved), with a
// trailing "/"; "./" when it cannot be found.
std::string ExecutableFolder();

}  // namespace quarnel
