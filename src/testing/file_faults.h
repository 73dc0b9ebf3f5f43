// Test helper: a file system that injects faults into the replacement of files (the disk
// does the rest), faults made in one expression, and the message of a call that fails at the
// file boundary.
#pragma once

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/files.h"

namespace quarnel::testing {

// The reason an injected fault gives (the system's text for ENOSPC).
inline std::string InjectedReason() { return SystemReason(ENOSPC); }

// What goes wrong in the replacements of a FaultyFileSystem.
struct FileFaults {
  bool fail_create = false;                    // making the temporary file fails
  std::optional<std::uint64_t> fail_write_at;  // writing fails once this many bytes are out
  bool fail_sync = false;                      // flushing to disk fails
  bool fail_rename = false;                    // the final rename fails
  int replace_calls = 0;                       // counts the replacements begun
};

// The disk, with the faults of a FileFaults (which it counts in) in every replacement.
class FaultyFileSystem : public DiskFileSystem {
 public:
  explicit FaultyFileSystem(FileFaults& faults) : faults_(faults) {}

  std::unique_ptr<TemporaryFile> CreateReplacement(const std::string& path) override {
    ++faults_.replace_calls;
    if (faults_.fail_create) throw FileError(FileFailure::kCannotCreate, path, InjectedReason());
    return std::make_unique<FaultyFile>(DiskFileSystem::CreateReplacement(path), path, faults_);
  }

 private:
  class FaultyFile : public TemporaryFile {
   public:
    FaultyFile(std::unique_ptr<TemporaryFile> file, std::string path, const FileFaults& faults)
        : file_(std::move(file)), path_(std::move(path)), faults_(faults) {}

    void Write(std::string_view bytes) override {
      if (faults_.fail_write_at && written_ + bytes.size() > *faults_.fail_write_at) {
        // What fits before the fault still reaches the file.
        const std::uint64_t limit = *faults_.fail_write_at;
        file_->Write(bytes.substr(0, limit > written_ ? limit - written_ : 0));
        written_ = limit;
        Fail();
      }
      written_ += bytes.size();
      file_->Write(bytes);
    }
    void Sync() override {
      if (faults_.fail_sync) Fail();
      file_->Sync();
    }
    void Commit() override {
      if (faults_.fail_rename) Fail();
      file_->Commit();
    }
    void Discard() override { file_->Discard(); }

   private:
    [[noreturn]] void Fail() const {
      throw FileError(FileFailure::kWriteFailed, path_, InjectedReason());
    }

    std::unique_ptr<TemporaryFile> file_;
    std::string path_;
    const FileFaults& faults_;
    std::uint64_t written_ = 0;
  };

  FileFaults& faults_;
};

// A fresh FileFaults after `set(faults)`, e.g. FaultsWith([](FileFaults& f) { ... }).
template <typename Set>
FileFaults FaultsWith(Set set) {
  FileFaults faults;
  set(faults);
  return faults;
}

// The message of the FileError that `call()` throws, or "" when it returns.
template <typename Call>
std::string FileErrorOf(Call&& call) {
  try {
    call();
  } catch (const FileError& e) {
    return e.what();
  }
  return "";
}

// "" when `call()` returns, else its FileError as "<what()> | <reason>".
template <typename Call>
std::string FailureOf(Call&& call) {
  try {
    call();
  } catch (const FileError& e) {
    return std::string(e.what()) + " | " + e.reason();
  }
  return "";
}

// The FileError that `call()` throws, or nullopt when it returns.
template <typename Call>
std::optional<FileError> FileErrorFrom(Call&& call) {
  try {
    call();
  } catch (const FileError& e) {
    return e;
  }
  return std::nullopt;
}

}  // namespace quarnel::testing
