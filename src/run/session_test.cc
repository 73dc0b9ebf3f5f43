/*
 * Checks the start-up, the path from entered values to a saved report, and the choice of the
 * fairest of several maps. The tests that touch files start from a fresh MemoryFileSystem, so they
 * can compare whole files and folder listings, which also catches a leftover temporary or an
 * unwanted file. Runs that get as far as a map use fixed seeds, so that reports of separate runs
 * can be compared. The search test feeds in ready scores and empty maps, since only the choice
 * among them matters there.
 */
#include "run/session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "testing/memory_file_system.h"

namespace quarnel {
namespace {

using testing::MemoryFileSystem;

// Both end in "/", because the tests append file names to them directly.
constexpr const char* kProgram = "/opt/quarnel/";
constexpr const char* kUser = "/home/gm/.config/Quarnel/";

// The settings file as a store of the defaults but CountT leaves it.
std::string FileWithTrash(int trash) {
  return "[Tavi-10]\r\nNameGame=Kesmor1\r\nSizeMap=300\r\nRc=25.00\r\nKc=0.7000\r\nCountHW=1\r\n"
         "CountDW=2\r\nCountS=1\r\nCountB=2\r\nCountN=3\r\nCountR=2\r\nCountT=" +
         std::to_string(trash) + "\r\n";
}

TEST(StartSessionTest, ChoosesTheFolderCleansItLoadsAndStoresBack) {
  const struct {
    const char* name;
    bool programWritable, userWritable;
    const char* folder;  // where the settings are kept
    // "what() | reason()" of the expected FileError; empty when the store must succeed.
    const char* storeError;
  } cases[] = {
      {"beside the program", true, true, kProgram, ""},
      {"in the user's folder", false, true, kUser, ""},
      // The failure names the file that was tried, in the user's folder.
      {"nowhere writable", false, false, kUser,
       "Unable to write to /home/gm/.config/Quarnel/Quarnel.ini | Read-only file system"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    files.AddFolder(kProgram);
    files.AddFolder("/home/gm");
    const std::string folder = c.folder;
    // A file with a key missing, and what a killed save left.
    files.AddFile(folder + "Quarnel.ini", "[Tavi-10]\r\nCountT=9\r\nCountR=7\r\n");
    // A leftover in the chosen folder, which StartSession has to remove before it loads the
    // settings.
    files.AddFile(folder + ".qtmp.AbC123", "half a file");
    if (!c.programWritable) files.SetReadOnly(kProgram);
    if (!c.userWritable) files.SetReadOnly(kUser);

    const StartUp start = StartSession(kProgram, kUser, files);
    EXPECT_EQ(start.settingsFolder, folder);
    EXPECT_EQ(start.settings.CountT, 9);
    EXPECT_EQ(start.settings.NameGame, "Kesmor1");
    // Message and reason are joined, and no error becomes an empty text, so one comparison covers
    // both outcomes.
    EXPECT_EQ(start.storeError ? std::string(start.storeError->what()) + " | " +
                                     start.storeError->reason()
                                : "",
              c.storeError);
    EXPECT_EQ(start.settings.CountR, 7);
    // Stored back: the keys missing added after those there.
    const std::string stored = !start.storeError
                                   ? "[Tavi-10]\r\nCountT=9\r\nCountR=7\r\nNameGame=Kesmor1\r\n"
                                     "SizeMap=300\r\nRc=25.00\r\nKc=0.7000\r\nCountHW=1\r\n"
                                     "CountDW=2\r\nCountS=1\r\nCountB=2\r\nCountN=3\r\n"
                                   : "[Tavi-10]\r\nCountT=9\r\nCountR=7\r\n";
    // CountT and CountR keep their places and values, and the other nine keys follow in the file's
    // order. After a failed store the file is byte for byte what it was.
    EXPECT_EQ(files.Content(folder + "Quarnel.ini"), stored);
    // The leftover goes wherever it can be removed.
    EXPECT_EQ(files.Listing(folder), !start.storeError
                                         ? "Quarnel.ini\n"
                                         : ".qtmp.AbC123\nQuarnel.ini\n");
  }
}

// Entered values with `trash` Trash planets per race.
Settings Entered(int trash, const char* name = "Trip") {
  Settings s;
  s.NameGame = name;
  s.CountT = trash;
  // Read back as 25.00, so a check for 25.0 tells the stored value from the entered one.
  s.Rc = 25.004;  // kept with two decimals
  return s;
}

TEST(GenerateAndSaveTest, WithoutASettingsFileTheValuesAreTakenAsStored) {
  MemoryFileSystem files;
  files.AddFolder("/games");
  RunRequest request;
  request.entered = Entered(5);
  request.seed = 7;
  request.reportFolder = "/games/";
  const RunOutcome outcome = GenerateAndSave(request, files);
  EXPECT_TRUE(outcome.completed);
  EXPECT_EQ(outcome.used.Rc, 25.0);
  EXPECT_EQ(outcome.reportPath, "/games/Trip.rep");
  EXPECT_EQ(outcome.confirmation, "Ok. -> /games/Trip.rep");
  EXPECT_EQ(outcome.seed, 7u);
  // 12 races of 16 planets: the 5 Trash entered and the 11 of the default counts (1 + 2 + 1 + 2 +
  // 3 + 2).
  EXPECT_EQ(outcome.lists.planets.size(), 12u * 16);
  EXPECT_EQ(files.Listing("/games"), "Trip.rep\n");  // no settings file

  // The same map in a file named by the request, and kept in memory only when asked.
  request.reportFile = "/games/other.rep";
  // reportFile takes precedence over reportFolder, which is still set. Seed and values are
  // unchanged, so both files must hold the same bytes.
  EXPECT_EQ(GenerateAndSave(request, files).confirmation, "Ok. -> /games/other.rep");
  EXPECT_EQ(files.Content("/games/other.rep"), files.Content("/games/Trip.rep"));
  // reportFile stays set, yet nothing may be written to it: the report comes back only in lists,
  // and the run still counts as completed.
  request.saveReport = false;
  const RunOutcome kept = GenerateAndSave(request, files);
  EXPECT_TRUE(kept.completed);
  EXPECT_TRUE(kept.reportPath.empty() && kept.confirmation.empty());
  EXPECT_EQ(kept.lists.report, outcome.lists.report);
  EXPECT_EQ(files.Listing("/games"), "Trip.rep\nother.rep\n");
}

TEST(GenerateAndSaveTest, OverTheLimitNothingIsStoredOrMade) {
  MemoryFileSystem files;
  files.AddFile("/games/Quarnel.ini", FileWithTrash(3));
  RunRequest request;
  // With the 11 other planets of the default counts this makes 83334 per race, 1,000,008 for 12
  // races; one fewer per race would make 999,996.
  request.entered = Entered(83334 - 11);
  request.settingsFile = "/games/Quarnel.ini";
  request.reportFolder = "/games/";
  bool mapped = false;
  // The refusal has to come from the check on the entered values, ahead of the store: the file
  // still says CountT=3, and the map step is not reached.
  EXPECT_THROW(GenerateAndSave(request, files, {}, {},
                               [&](const Settings&) {
                                 mapped = true;
                                 return GeneratedMap{};
                               }),
               RunError);
  EXPECT_FALSE(mapped);
  EXPECT_EQ(files.Content("/games/Quarnel.ini"), FileWithTrash(3));
  EXPECT_EQ(files.Listing("/games"), "Quarnel.ini\n");
}

// The map step given to the path gets the values read back and its map is the one saved.
TEST(GenerateAndSaveTest, TheMapStepGivenMakesTheMapSaved) {
  MemoryFileSystem files;
  files.AddFolder("/games");
  RunRequest request;
  request.entered = Entered(5);
  // Differs from the 99 used by the map step, so the outcome's seed shows which of the two made
  // the map.
  request.seed = 1;
  request.settingsFile = "/games/Quarnel.ini";
  request.reportFolder = "/games/";
  std::vector<int> gauge;
  RunCallbacks callbacks;
  callbacks.progress = [&gauge](int value) { gauge.push_back(value); };
  const RunOutcome outcome =
      GenerateAndSave(request, files, {}, callbacks, [](const Settings& used) {
        EXPECT_EQ(used.Rc, 25.0);
        return GenerateMap(used, 99);
      });
  EXPECT_EQ(outcome.seed, 99u);
  request.seed = 99;
  // The default step with seed 99 has to give the same report as the step passed in.
  EXPECT_EQ(GenerateAndSave(request, files).lists.report, outcome.lists.report);
  // The gauge goes on from where the clusters leave it.
  ASSERT_GE(gauge.size(), 2u);
  // No cluster reported to the gauge, so its first move is ClustersMade raising it from 0 to 24;
  // the Advance after the map makes it 26.
  EXPECT_EQ(gauge[0], 24);
  EXPECT_EQ(gauge[1], 26);
  EXPECT_EQ(gauge.back(), 100);
}

TEST(GenerateFairestTest, TheLowestScoreWinsAndTheEarliestOfEqualOnes) {
  // In {5, 3, 3, 1} try 2 replaces try 1, try 3 only equals the best and is passed over, and try 4
  // wins, so kept is told 1, 2, 4.
  const struct {
    std::vector<double> scores;
    int winner;
    std::vector<int> kept;
  } cases[] = {
      {{5}, 1, {1}},
      {{5, 3, 4}, 2, {1, 2}},
      {{5, 3, 3, 1}, 4, {1, 2, 4}},
      {{2, 2, 2}, 1, {1}},
      {{4, 1, 1}, 2, {1, 2}},
  };
  constexpr std::uint64_t kSeed = 1234;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.scores));
    std::vector<int> kept;
    std::vector<std::uint64_t> seeds;
    const FairestMap best = GenerateFairest(
        static_cast<int>(c.scores.size()), kSeed,
        [&](int, std::uint64_t seed) {
          seeds.push_back(seed);
          GeneratedMap map;
          // The seed is the map's only mark, and shows below that the map returned belongs to the
          // winning try and not to the last one made.
          map.seed = seed;
          return map;
        },
        [&](int k, const GeneratedMap&) { return c.scores[k - 1]; },
        [&](int k) { kept.push_back(k); });
    EXPECT_EQ(best.tryNumber, c.winner);
    EXPECT_EQ(best.score, c.scores[c.winner - 1]);
    EXPECT_EQ(best.map.seed, TrySeed(kSeed, c.winner));
    EXPECT_EQ(kept, c.kept);
    // Every try is made even after a low score; the assertion also guards the indexing that
    // follows.
    ASSERT_EQ(seeds.size(), c.scores.size());
    // Checked against the constant itself, since the loop below compares only with what TrySeed
    // returns.
    EXPECT_EQ(seeds[0], kSeed);
    for (std::size_t k = 1; k <= seeds.size(); ++k) EXPECT_EQ(seeds[k - 1], TrySeed(kSeed, k));
  }
}

}  // namespace
}  // namespace quarnel
