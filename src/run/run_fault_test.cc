// The report file under faults: a save that fails anywhere, or on a full file system,
// leaves the older report exactly as it was and no temporary file, with the user's message.
#include "run/run.h"
#include "run/session.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/files.h"
#include "testing/file_faults.h"
#include "testing/run_fakes.h"
#include "testing/temp_dir.h"
#include "testing/tmpfs_mount.h"

namespace quarnel {
namespace {

using testing::DefaultFields;
using testing::FaultsWith;
using testing::FaultyFileSystem;
using testing::FileErrorOf;
using testing::FileFaults;
using testing::PathsIn;
using testing::RunRecorder;
using testing::ReadBytes;
using testing::TempDir;
using testing::TmpfsMount;
using testing::WriteBytes;

const std::string kOlderReport = "Orbivex Older FULL Report Turn 0 \r\n\r\nolder lines\r\n";

// Trash planets per race that make a report of about 110 KiB, more than one buffer of the
// writer and more than the small file system below holds.
constexpr std::int32_t kManyTrash = 200;

// The default fields with `trash` Trash planets per race.
RunFields Fields(std::int32_t trash) { return DefaultFields({.t = trash}); }

// The default fields with `trash` Trash planets per race and the run seed `seed`.
RunFields Fields(std::int32_t trash, std::uint64_t seed) {
  RunFields fields = Fields(trash);
  fields.seed = std::to_string(seed);
  return fields;
}

// The report a run of the fields saves, as bytes.
std::string ReportOfRun(const RunFields& fields) {
  TempDir dir;
  Button2Run(fields, PathsIn(dir.Folder()), RealFileSystem());
  return ReadBytes(dir.Path("Kesmor1.rep"));
}

// The message SaveReport fails with, or "" when it succeeds.
std::string SaveError(const std::string& path, const TextLines& report,
                      FileSystem& files = RealFileSystem()) {
  return FileErrorOf([&] { SaveReport(path, report, files); });
}

TEST(ReportFaultTest, SaveFailingAtAnyByteKeepsTheOlderReport) {
  TextLines report;
  {
    TempDir scratch;
    report = Button2Run(Fields(kManyTrash), PathsIn(scratch.Folder()), RealFileSystem())
                 .lists.report.ToLines();
  }
  std::string bytes;
  for (const auto& line : report) bytes += line + "\r\n";
  const std::uint64_t size = bytes.size();
  ASSERT_GT(size, 65536u + 100);  // more than one buffer of the writer

  for (const std::uint64_t at : {std::uint64_t{0}, std::uint64_t{1}, size / 3, std::uint64_t{65535},
                                 std::uint64_t{65536}, std::uint64_t{65537}, size - 1}) {
    TempDir dir;
    const std::string path = dir.Path("Kesmor1.rep");
    WriteBytes(path, kOlderReport);
    FileFaults faults{.fail_write_at = at};
    FaultyFileSystem files(faults);
    EXPECT_EQ(SaveError(path, report, files), "Stream write error") << "at " << at;
    EXPECT_EQ(ReadBytes(path), kOlderReport) << "at " << at;
    EXPECT_EQ(dir.Listing(), "Kesmor1.rep\n") << "at " << at;
  }

  struct {
    const char* name;
    FileFaults faults;
    bool cannot_create;
  } cases[] = {
      {"create", FaultsWith([](FileFaults& f) { f.fail_create = true; }), true},
      {"sync", FaultsWith([](FileFaults& f) { f.fail_sync = true; }), false},
      {"rename", FaultsWith([](FileFaults& f) { f.fail_rename = true; }), false},
  };
  for (auto& c : cases) {
    TempDir dir;
    const std::string path = dir.Path("Kesmor1.rep");
    WriteBytes(path, kOlderReport);
    FaultyFileSystem files(c.faults);
    EXPECT_EQ(SaveError(path, report, files),
              c.cannot_create ? "Cannot create file " + path : "Stream write error")
        << c.name;
    EXPECT_EQ(ReadBytes(path), kOlderReport) << c.name;
    EXPECT_EQ(dir.Listing(), "Kesmor1.rep\n") << c.name;
  }

  // A fault just past the last byte never fires: the new report replaces the older one.
  TempDir dir;
  const std::string path = dir.Path("Kesmor1.rep");
  WriteBytes(path, kOlderReport);
  FileFaults faults{.fail_write_at = size};
  FaultyFileSystem files(faults);
  EXPECT_EQ(SaveError(path, report, files), "");
  EXPECT_TRUE(ReadBytes(path) == bytes);
  EXPECT_EQ(dir.Listing(), "Kesmor1.rep\n");
}

TEST(ReportFaultTest, ReportPathThatCannotBeReplaced) {
  const TextLines report = {"Orbivex Newer FULL Report Turn 0 ", ""};
  {  // a read-only older report (no write bit, which stops even root here)
    TempDir dir;
    const std::string path = dir.Path("Kesmor1.rep");
    WriteBytes(path, kOlderReport);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(SaveError(path, report), "Cannot create file " + path);
    EXPECT_EQ(ReadBytes(path), kOlderReport);
    EXPECT_EQ(dir.Listing(), "Kesmor1.rep\n");
  }
  {  // a folder where the report should be
    TempDir dir;
    const std::string path = dir.Path("Kesmor1.rep");
    std::filesystem::create_directory(path);
    WriteBytes(path + "/inside", "kept");
    EXPECT_EQ(SaveError(path, report), "Cannot create file " + path);
    EXPECT_EQ(ReadBytes(path + "/inside"), "kept");
    EXPECT_EQ(dir.Listing(), "Kesmor1.rep\n");
  }
}

TEST(ReportFaultTest, GameNamesUpToTheFileSystemsLimitAreSaved) {
  // The report's name is the game name and ".rep": 255 bytes, the limit here, at 251 letters.
  const TextLines report = {"Orbivex Newer FULL Report Turn 0 ", ""};
  const struct {
    std::size_t letters;
    bool saved;
  } cases[] = {{243, true}, {244, true}, {247, true}, {251, true}, {252, false}, {300, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.letters) + " letters");
    TempDir dir;
    const std::string name(c.letters, 'g');
    const std::string path = ReportPath(dir.Folder(), name);
    EXPECT_EQ(SaveError(path, report), c.saved ? "" : "Cannot create file " + path);
    EXPECT_EQ(dir.Listing(), c.saved ? name + ".rep\n" : "");
  }
}

// The disk, noting whether each access to the settings file happens under a folder lock.
class LockWatchingFileSystem : public DiskFileSystem {
 public:
  std::unique_ptr<FolderLock> LockFolder(const std::string& folder) override {
    ++locks;
    return std::make_unique<Watch>(DiskFileSystem::LockFolder(folder), held);
  }
  std::string Read(const std::string& path, std::uint64_t limit) override {
    Note(path);
    return DiskFileSystem::Read(path, limit);
  }
  std::unique_ptr<TemporaryFile> CreateReplacement(const std::string& path) override {
    Note(path);
    return DiskFileSystem::CreateReplacement(path);
  }

  int locks = 0;
  int settingsUnderLock = 0;
  int settingsUnlocked = 0;

 private:
  class Watch : public FolderLock {
   public:
    Watch(std::unique_ptr<FolderLock> lock, bool& held) : lock_(std::move(lock)), held_(held) {
      held_ = true;
    }
    ~Watch() override { held_ = false; }

   private:
    std::unique_ptr<FolderLock> lock_;
    bool& held_;
  };

  void Note(const std::string& path) {
    if (!path.ends_with("Quarnel.ini")) return;
    ++(held ? settingsUnderLock : settingsUnlocked);
  }

  bool held = false;
};

TEST(ReportFaultTest, TheRunStoresAndReadsBackItsSettingsUnderOneLock) {
  TempDir dir;
  LockWatchingFileSystem files;
  const RunOutcome outcome = Button2Run(Fields(5), PathsIn(dir.Folder()), files);
  EXPECT_EQ(files.locks, 1);
  EXPECT_EQ(files.settingsUnderLock, 1 + 1 + 11);  // one read, one replace, eleven reads back
  EXPECT_EQ(files.settingsUnlocked, 0);
  EXPECT_TRUE(outcome.completed);
}

TEST(ReportFaultTest, RunWhoseSaveFailsKeepsTheOlderReport) {
  constexpr std::uint64_t kSeed = 5;
  const std::string newer = ReportOfRun(Fields(5, kSeed));
  // Each settings file the run writes first is far shorter than these offsets.
  for (const std::uint64_t at :
       {std::uint64_t{newer.size() / 2}, std::uint64_t{newer.size() - 1}}) {
    TempDir dir;
    WriteBytes(dir.Path("Kesmor1.rep"), kOlderReport);
    FileFaults faults{.fail_write_at = at};
    FaultyFileSystem files(faults);
    RunRecorder view;
    EXPECT_EQ(FileErrorOf([&] {
                Button2Run(Fields(5, kSeed), PathsIn(dir.Folder()), files, {}, view.Callbacks());
              }),
        "Stream write error")
        << "at " << at;
    EXPECT_EQ(ReadBytes(dir.Path("Kesmor1.rep")), kOlderReport) << "at " << at;
    EXPECT_EQ(dir.Listing(), "Kesmor1.rep\nQuarnel.ini\n") << "at " << at;
    EXPECT_EQ(view.progress, 80);
    // The next run, without the fault, saves the report it made.
    EXPECT_TRUE(Button2Run(Fields(5, kSeed), PathsIn(dir.Folder()), RealFileSystem()).completed);
    EXPECT_TRUE(ReadBytes(dir.Path("Kesmor1.rep")) == newer);
  }
}

// A run writes its report while it assembles it, a piece after each block and each round of
// the uninhabited planets' lines: a fault in making the file, at any byte of it (in its first
// piece, at a buffer's edge, in a later piece, at its last byte), in flushing or in renaming
// it ends the run with the message once the report is assembled, and leaves the older
// report and no temporary file; past the last byte nothing fires and the file is the report.
TEST(ReportFaultTest, RunWritingItsReportAsItGoesFailsAnywhereAndKeepsTheOlderReport) {
  RunRequest request;
  request.entered = SettingsFromFields(Fields(1000));  // about 12,000 lines, several pieces
  request.seed = 3;
  RunOptions options;
  options.threads = 2;
  std::string bytes;
  {
    TempDir scratch;
    request.reportFile = scratch.Path("Kesmor1.rep");
    ASSERT_TRUE(GenerateAndSave(request, RealFileSystem(), options).completed);
    bytes = ReadBytes(*request.reportFile);
  }
  const std::uint64_t size = bytes.size();
  ASSERT_GT(size, std::uint64_t{1} << 19);
  struct {
    std::string what;
    FileFaults faults;
    bool cannotCreate;
  } cases[] = {
      {"create", FaultsWith([](FileFaults& f) { f.fail_create = true; }), true},
      {"sync", FaultsWith([](FileFaults& f) { f.fail_sync = true; }), false},
      {"rename", FaultsWith([](FileFaults& f) { f.fail_rename = true; }), false},
      {"byte 0", FileFaults{.fail_write_at = 0}, false},
      {"byte 1", FileFaults{.fail_write_at = 1}, false},
      {"byte 65536", FileFaults{.fail_write_at = 65536}, false},
      {"a third", FileFaults{.fail_write_at = size / 3}, false},
      {"the last byte", FileFaults{.fail_write_at = size - 1}, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.Path("Kesmor1.rep");
    WriteBytes(path, kOlderReport);
    request.reportFile = path;
    FaultyFileSystem files(c.faults);
    RunRecorder view;
    EXPECT_EQ(FileErrorOf([&] { GenerateAndSave(request, files, options, view.Callbacks()); }),
              c.cannotCreate ? "Cannot create file " + path : "Stream write error");
    EXPECT_EQ(ReadBytes(path), kOlderReport);
    EXPECT_EQ(dir.Listing(), "Kesmor1.rep\n");
    EXPECT_EQ(view.progress, 80);
  }
  TempDir dir;
  request.reportFile = dir.Path("Kesmor1.rep");
  WriteBytes(*request.reportFile, kOlderReport);
  FileFaults faults{.fail_write_at = size};
  FaultyFileSystem files(faults);
  EXPECT_TRUE(GenerateAndSave(request, files, options).completed);
  EXPECT_TRUE(ReadBytes(*request.reportFile) == bytes);
  EXPECT_EQ(dir.Listing(), "Kesmor1.rep\n");
}

TEST(ReportFaultTest, FullFileSystemKeepsTheOlderReport) {
  TempDir dir;
  const std::string folder = dir.Path("small");
  TmpfsMount fs(folder, "size=64k");
  if (!fs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << fs.error();
  const std::string path = folder + "/Kesmor1.rep";
  Button2Run(Fields(5), PathsIn(folder + "/"), RealFileSystem());  // about 17 KiB: fits
  const std::string older = ReadBytes(path);
  ASSERT_FALSE(older.empty());

  RunRecorder view;
  EXPECT_EQ(FileErrorOf([&] {
              Button2Run(Fields(kManyTrash), PathsIn(folder + "/"), RealFileSystem(), {},
                         view.Callbacks());
            }),
            "Stream write error");
  EXPECT_TRUE(ReadBytes(path) == older);  // (no diff of whole reports on failure)
  std::string names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names += entry.path().filename().string() + "\n";
  }
  EXPECT_TRUE(names == "Kesmor1.rep\nQuarnel.ini\n" || names == "Quarnel.ini\nKesmor1.rep\n")
      << names;
  EXPECT_EQ(view.progress, 80);
  EXPECT_NE(ReadBytes(folder + "/Quarnel.ini").find("CountT=200\r\n"), std::string::npos);
}

}  // namespace
}  // namespace quarnel
