// Test helper: a file system held in memory, whose folders and files can be made unwritable,
// so that the callers of the file layer are tested without root, permission bits or mounts.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.h"

namespace quarnel::testing {

// Folders and regular files in memory. Paths are absolute; a folder may be written with or
// without its trailing "/". The root "/" always exists. A read-only folder takes no new file
// or folder and replaces none of its files (as on a read-only mount); a read-only file is
// never replaced. Locks are counted but exclude no one. Safe to use from several threads.
class MemoryFileSystem : public FileSystem {
 public:
  // Makes folder with every folder above it.
  void AddFolder(const std::string& folder) {
    std::lock_guard<std::mutex> hold(mutex_);
    for (std::string f = Bare(folder); !f.empty() && f != "/"; f = Parent(f)) folders_.insert(f);
  }
  // Puts a file at path (its folders made too).
  void AddFile(const std::string& path, std::string content) {
    AddFolder(Parent(path));
    std::lock_guard<std::mutex> hold(mutex_);
    files_[path] = std::move(content);
  }
  void SetReadOnly(const std::string& path) {
    std::lock_guard<std::mutex> hold(mutex_);
    readOnly_.insert(Bare(path));
  }
  // The content of the file at path; nullopt when there is none.
  std::optional<std::string> Content(const std::string& path) const {
    std::lock_guard<std::mutex> hold(mutex_);
    const auto it = files_.find(path);
    if (it == files_.end()) return std::nullopt;
    return it->second;
  }
  // The names of the files and folders right inside folder, sorted, each followed by "\n".
  std::string Listing(const std::string& folder) const {
    std::lock_guard<std::mutex> hold(mutex_);
    const std::string bare = Bare(folder);
    std::set<std::string> names;
    for (const auto& [path, content] : files_) {
      if (Parent(path) == bare) names.insert(path.substr(path.rfind('/') + 1));
    }
    for (const std::string& f : folders_) {
      if (Parent(f) == bare) names.insert(f.substr(f.rfind('/') + 1));
    }
    std::string text;
    for (const std::string& name : names) text += name + "\n";
    return text;
  }
  // The folder locks taken so far.
  int LocksTaken() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return locksTaken_;
  }

  std::string Read(const std::string& path, std::uint64_t limit) override {
    const auto fail = [&path](const std::string& reason) {
      throw FileError(FileFailure::kCannotRead, path, reason);
    };
    const std::optional<std::string> content = Content(path);
    if (!content) {
      std::lock_guard<std::mutex> hold(mutex_);
      fail(SystemReason(IsFolder(Bare(path)) ? EISDIR : ENOENT));
    }
    if (content->size() > limit) fail("larger than " + std::to_string(limit) + " bytes");
    return *content;
  }

  bool Exists(const std::string& path) override {
    std::lock_guard<std::mutex> hold(mutex_);
    return files_.count(path) > 0 || IsFolder(Bare(path));
  }

  std::unique_ptr<TemporaryFile> CreateReplacement(const std::string& path) override {
    const std::string folder = Parent(path);
    RemoveStaleTemporaries(folder);
    std::lock_guard<std::mutex> hold(mutex_);
    const auto fail = [&path](const std::string& reason) {
      throw FileError(FileFailure::kCannotCreate, path, reason);
    };
    if (files_.count(Bare(folder)) > 0) fail(SystemReason(ENOTDIR));
    if (!IsFolder(Bare(folder))) fail(SystemReason(ENOENT));
    if (!WritableFolder(Bare(folder))) fail(SystemReason(EROFS));
    if (IsFolder(Bare(path))) fail(SystemReason(EISDIR));
    if (readOnly_.count(path) > 0) fail("a read-only file");
    const std::string name = folder + "/" + std::string(kTemporaryPrefix) + Letters(++made_);
    files_[name];
    held_.insert(name);
    return std::make_unique<Temporary>(*this, name, path);
  }

  int RemoveStaleTemporaries(const std::string& folder) override {
    std::lock_guard<std::mutex> hold(mutex_);
    const std::string bare = Bare(folder);
    int removed = 0;
    if (!WritableFolder(bare)) return 0;  // nothing can be removed there either
    for (auto it = files_.begin(); it != files_.end();) {
      const std::string& path = it->first;
      const bool stale = Parent(path) == bare && held_.count(path) == 0 &&
                         IsTemporaryName(std::string_view(path).substr(path.rfind('/') + 1));
      if (stale) {
        it = files_.erase(it);
        ++removed;
      } else {
        ++it;
      }
    }
    return removed;
  }

  std::unique_ptr<FolderLock> LockFolder(const std::string& folder) override {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!IsFolder(Bare(folder))) return nullptr;
    ++locksTaken_;
    return std::make_unique<FolderLock>();
  }

  bool FolderWritable(const std::string& folder) override {
    std::lock_guard<std::mutex> hold(mutex_);
    return WritableFolder(Bare(folder));
  }

  bool MakeFolders(const std::string& folder) override {
    std::lock_guard<std::mutex> hold(mutex_);
    std::vector<std::string> missing;
    std::string f = Bare(folder);
    for (; !IsFolder(f); f = Parent(f)) {
      if (files_.count(f) > 0) return false;
      missing.push_back(f);
    }
    if (!missing.empty() && !WritableFolder(f)) return false;
    folders_.insert(missing.begin(), missing.end());
    return true;
  }

 private:
  class Temporary : public TemporaryFile {
   public:
    Temporary(MemoryFileSystem& fs, std::string name, std::string target)
        : fs_(fs), name_(std::move(name)), target_(std::move(target)) {}
    ~Temporary() override {
      if (open_) Discard();
    }
    void Write(std::string_view bytes) override {
      std::lock_guard<std::mutex> hold(fs_.mutex_);
      fs_.files_[name_].append(bytes);
    }
    void Sync() override {}
    void Commit() override {
      std::lock_guard<std::mutex> hold(fs_.mutex_);
      fs_.files_[target_] = std::move(fs_.files_[name_]);
      Close();
    }
    void Discard() override {
      std::lock_guard<std::mutex> hold(fs_.mutex_);
      Close();
    }

   private:
    void Close() {
      fs_.files_.erase(name_);
      fs_.held_.erase(name_);
      open_ = false;
    }
    MemoryFileSystem& fs_;
    std::string name_, target_;
    bool open_ = true;
  };

  // A folder's path without its trailing "/" ("/" stays).
  static std::string Bare(const std::string& path) {
    std::string bare = path;
    while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
    return bare;
  }
  static std::string Parent(const std::string& path) {
    const std::string bare = Bare(path);
    const std::size_t slash = bare.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : bare.substr(0, slash);
  }
  // Six letters naming the n-th temporary file.
  static std::string Letters(int n) {
    std::string letters(6, 'a');
    for (int i = 5; i >= 0 && n > 0; --i, n /= 26) letters[i] = static_cast<char>('a' + n % 26);
    return letters;
  }
  bool IsFolder(const std::string& bare) const { return bare == "/" || folders_.count(bare) > 0; }
  bool WritableFolder(const std::string& bare) const {
    return IsFolder(bare) && readOnly_.count(bare) == 0;
  }

  mutable std::mutex mutex_;
  std::set<std::string> folders_;
  std::map<std::string, std::string> files_;
  std::set<std::string> readOnly_;
  std::set<std::string> held_;
  int made_ = 0;
  int locksTaken_ = 0;
};

}  // namespace quarnel::testing
