// The one layer that touches the disk: whole-file reads, atomic replacement, the clean-up of
// our temporary files, folder locks, file names. Every disk access goes through a FileSystem
// object; DiskFileSystem is the disk, tests pass a fake of their own.
//
// How the core reports a failure: it throws. A failed operation (a file that cannot be
// read, created or written; parameters a run refuses) throws a class derived from Error, and
// nothing in the core returns a status for its caller to check. Exceptions, because every
// such failure ends the whole step that met it: the settings file that cannot be written
// ends the run before anything is generated, the report that cannot be written ends it
// after; the window's event handlers and quarnel-cli's commands are the only places that
// go on afterwards, and they catch there. Between the disk and those edges the INI layer,
// the settings file, the report and the run pass the failure on untouched, so a status
// would have to be relayed by hand at each of them, and one caller forgetting to look would
// lose it. An exception also carries what the user needs: the path that failed and the
// system's reason (the text of the errno that really failed), which a bool or an enum
// dropped on the way. Queries whose "no" is an answer, not a failure (Exists,
// FolderWritable, a settings key that is missing), return it and throw nothing.
//
// The texts the user sees are made at those edges, once per program, from the error's
// fields: the window shows what() (the program's own messages, "Cannot create file <path>")
// with the reason as detail; quarnel-cli words each one in one line with path and reason.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quarnel {

// A failed operation of the core. what() is a complete message in English; the classes
// below add the fields a program needs to word it its own way. A plain Error is shown as
// what() says by both programs.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What could not be done with a file; each has the message what() gives.
enum class FileFailure {
  kCannotRead,     // "Cannot read <path>": missing, no regular file, too large, unreadable
  kCannotCreate,   // "Cannot create file <path>": the file or its replacement cannot be made
  kWriteFailed,    // "Stream write error": writing, flushing or renaming the replacement
  kUnableToWrite,  // "Unable to write to <path>": the settings file, made or written
};

// A file operation failed. path() is the file that was being read or replaced, as the
// caller named it; reason() the system's own words for why ("No such file or directory"),
// or ours where no call of the system failed ("larger than 4 MiB"); empty when unknown.
class FileError : public Error {
 public:
  FileError(FileFailure failure, std::string path, std::string reason);
  FileFailure failure() const { return failure_; }
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  FileFailure failure_;
  std::string path_;
  std::string reason_;
};

// The message of a failure at path, as FileError::what() gives it (a NUL byte of the path
// written as \0).
std::string FileFailureText(FileFailure failure, const std::string& path);

// The system's text for an errno value (strerror), e.g. "Permission denied".
std::string SystemReason(int error);

// Our temporary files are named this prefix and six letters or digits, whatever file they
// replace: short enough for every file name the file system takes, and recognisable to the
// clean-up.
inline constexpr std::string_view kTemporaryPrefix = ".qtmp.";

// True for a file name (no folder) of our temporary pattern.
bool IsTemporaryName(std::string_view name);

// A new file being written beside the file it will replace, under a name of our temporary
// pattern. It is locked for as long as it is open, so that no clean-up (of this or another
// process) removes it. Destroying it before Commit removes it.
class TemporaryFile {
 public:
  virtual ~TemporaryFile() = default;
  // Writes all of bytes. Throws FileError kWriteFailed (of the file it replaces).
  virtual void Write(std::string_view bytes) = 0;
  // Flushes what was written to the disk. Throws as Write does.
  virtual void Sync() = 0;
  // Renames the file over the one it replaces and closes it. Throws as Write does when the
  // rename fails; the file then stays open under its own name.
  virtual void Commit() = 0;
  // Removes and closes the file.
  virtual void Discard() = 0;
};

// An exclusive lock on a folder, released when destroyed.
class FolderLock {
 public:
  virtual ~FolderLock() = default;
};

// The file system as the program uses it.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The content of the regular file at path (links followed). Throws FileError kCannotRead
  // when nothing is there (reason: ENOENT's text), it is no regular file (a folder, a FIFO,
  // a device), it holds more than limit bytes, or it cannot be read. Never waits for a
  // writer or reads without end.
  virtual std::string Read(const std::string& path, std::uint64_t limit) = 0;

  // Whether anything (of any type) is at path, links followed.
  virtual bool Exists(const std::string& path) = 0;

  // Begins replacing the file at path: removes the stale temporaries of its folder, then
  // makes a temporary file there with the permission bits of the file (the defaults for a
  // new one). A symbolic link at path is kept and its target replaced, but only when this
  // process may open the link for writing (the kernel's checks of links apply); a link that
  // leads nowhere is not followed. Throws FileError kCannotCreate when something is at path
  // that is no writable regular file, when the link leads nowhere or may not be followed,
  // when the name is longer than the folder's file system allows, or when no temporary file
  // can be made. An existing file without a write bit counts as not writable even for a
  // user (root) whom the bits do not stop. Never returns nullptr.
  virtual std::unique_ptr<TemporaryFile> CreateReplacement(const std::string& path) = 0;

  // Removes the files of our temporary pattern in folder that no one holds locked and that
  // this user owns: what a save that was killed left behind. A save in progress (of any
  // process) keeps its file; so does every file on a file system without locks, and every
  // file of another user. Returns how many were removed.
  virtual int RemoveStaleTemporaries(const std::string& folder) = 0;

  // Waits until this process holds the exclusive lock on folder (the folder itself, so no
  // file is made), which every other LockFolder on it waits for in turn. The lock goes with
  // the object, or with the process when it dies. nullptr when the folder cannot be opened
  // or its file system has no locks; the caller then goes on without.
  virtual std::unique_ptr<FolderLock> LockFolder(const std::string& folder) = 0;

  // Whether files can be made in folder: it is a folder, this user may write it, and its
  // file system is not mounted read-only.
  virtual bool FolderWritable(const std::string& folder) = 0;

  // Makes folder with the folders above it that are missing; false when it is not there
  // afterwards.
  virtual bool MakeFolders(const std::string& folder) = 0;
};

// The disk.
class DiskFileSystem : public FileSystem {
 public:
  std::string Read(const std::string& path, std::uint64_t limit) override;
  bool Exists(const std::string& path) override;
  std::unique_ptr<TemporaryFile> CreateReplacement(const std::string& path) override;
  int RemoveStaleTemporaries(const std::string& folder) override;
  std::unique_ptr<FolderLock> LockFolder(const std::string& folder) override;
  bool FolderWritable(const std::string& folder) override;
  bool MakeFolders(const std::string& folder) override;
};

// The disk, for callers that pass no file system of their own (it holds no state).
FileSystem& RealFileSystem();

// files.Read(path, limit): the content of a regular file of at most limit bytes; throws
// FileError kCannotRead.
std::string ReadFile(const std::string& path, std::uint64_t limit, FileSystem& files);

// ReadFile, or nullopt when that fails: for readers to which a file that cannot be read is
// an absent one (the settings file). `failure`, when set, receives the FileError.
std::optional<std::string> ReadFileIfAny(const std::string& path, std::uint64_t limit,
                                         FileSystem& files, std::optional<FileError>* failure = nullptr);

// Receives the bytes of a file being written; buffers them and reports the first failure.
class FileSink {
 public:
  virtual ~FileSink() = default;
  // Appends bytes. Throws FileError kWriteFailed when writing out the buffer fails.
  virtual void Write(std::string_view bytes) = 0;
  // Drops the content: further writes are ignored and the file is not replaced, so the old
  // file stays and no temporary file is left.
  virtual void Abandon() = 0;
};

// Writes a new content for path through a temporary file in the same folder and an atomic
// rename (FileSystem::CreateReplacement); `produce` writes the bytes into the sink. True
// when the file was replaced, false when `produce` abandoned the content. Throws FileError
// kCannotCreate or kWriteFailed (and lets through what `produce` throws); on any failure
// the old file (if any) is untouched and no temporary file is left. The new file keeps the
// old file's permission bits; stale temporaries of the folder are removed first.
bool ReplaceFile(const std::string& path, const std::function<void(FileSink&)>& produce,
                 FileSystem& files);

// ReplaceFile with a ready content.
void ReplaceFile(const std::string& path, std::string_view content, FileSystem& files);

// files.RemoveStaleTemporaries(folder): for the program folder at start-up.
int RemoveStaleTemporaries(const std::string& folder, FileSystem& files);

// The folder (ending in "/") where the program keeps one kind of its files: its own folder
// when that is writable (a portable copy, the build folder); otherwise userFolder, the
// user's own folder for that kind, made with its parents when missing (when that fails, or
// it cannot be written, writing there fails and names the file that was really tried); the
// program folder when there is no user folder. Both folders end in "/".
std::string ChooseFolder(const std::string& programFolder, const std::string& userFolder,
                         FileSystem& files);

// The folder that holds the running program (from /proc/self/exe, links resolved), with a
// trailing "/"; "./" when it cannot be found.
std::string ExecutableFolder();

}  // namespace quarnel
