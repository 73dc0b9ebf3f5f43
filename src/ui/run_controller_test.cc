#include "ui/run_controller.h"

#include <QCoreApplication>
#include <QTest>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/files.h"

namespace quarnel {
namespace {

// Runs that end as told: run n's outcome carries n as its seed, and run 2 waits at a gate (for at most two seconds) before it ends. No run
// watches the cancel flag, so a dropped run still finishes and posts its result.
struct ScriptedRuns {
  std::promise<void> open;
  std::shared_future<void> gate = open.get_future().share();

  RunController::RunJob Run(int number) {
    return [this, number](FileSystem&, const RunCallbacks&, std::vector<TryScore>*) {
      if (number == 2) gate.wait_for(std::chrono::seconds(2));
      RunOutcome outcome;
      outcome.completed = true;
      outcome.seed = number;
      return outcome;
    };
  }
};

TEST(RunControllerTest, TheEndOfADroppedRunIsNeverDelivered) {
  ScriptedRuns script;
  RunController runs(RealFileSystem());
  std::vector<std::uint64_t> delivered;
  QObject::connect(&runs, &RunController::Finished,
                   [&](RunResult& r) { delivered.push_back(r.outcome.seed); });

  // Dropped: its thread ends with its result posted, which must not arrive.
  ASSERT_TRUE(runs.Start({}, script.Run(1)));
  runs.Drop();
  EXPECT_FALSE(runs.Running());
  QTest::qWait(100);
  EXPECT_TRUE(delivered.empty());

  // Dropped again, and a newer run started before the older result is handled: that result
  // neither ends the newer run nor is taken for its end.
  ASSERT_TRUE(runs.Start({}, script.Run(1)));
  runs.Drop();
  ASSERT_TRUE(runs.Start({}, script.Run(2)));
  QTest::qWait(100);
  EXPECT_TRUE(delivered.empty());
  EXPECT_TRUE(runs.Running());
  EXPECT_FALSE(runs.Start({}, script.Run(3)));  // one run at a time
  script.open.set_value();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !runs.Running(); }, 20000));
  QTest::qWait(50);
  EXPECT_EQ(delivered, std::vector<std::uint64_t>{2});
}

TEST(RunControllerTest, RelaysWhatTheRunTellsInOrderAndItsError) {
  RunController runs(RealFileSystem());
  const RunController::RunJob job = [](FileSystem&, const RunCallbacks& callbacks,
                                       std::vector<TryScore>*) -> RunOutcome {
    callbacks.progress(10);
    callbacks.blankNameReplaced("\xC8\xE3\xF0\xE0");
    callbacks.planetsPlaced(5, 10);
    callbacks.progress(20);
    throw RunError(Refusal::kTooManyPlanets, 1200132);
  };
  std::vector<std::string> told;
  QObject::connect(&runs, &RunController::Progress,
                   [&](int percent) { told.push_back("progress " + std::to_string(percent)); });
  QObject::connect(&runs, &RunController::GameNameReplaced,
                   [&](const QString& name) { told.push_back("name " + name.toStdString()); });
  QObject::connect(&runs, &RunController::PlanetsPlaced, [&](qint64 placed, qint64 total) {
    told.push_back("placed " + std::to_string(placed) + "/" + std::to_string(total));
  });
  bool runningAtTheEnd = false;
  QObject::connect(&runs, &RunController::Finished, [&](RunResult& r) {
    runningAtTheEnd = runs.Running();
    try {
      std::rethrow_exception(r.error);
    } catch (const RunError& e) {
      told.push_back("error " + std::to_string(e.planned()));
    } catch (...) {
      told.push_back("another error");
    }
  });
  ASSERT_TRUE(runs.Start({}, job));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !runs.Running(); }, 20000));
  EXPECT_EQ(told, (std::vector<std::string>{"progress 10", "name Игра", "placed 5/10",
                                            "progress 20", "error 1200132"}));
  EXPECT_TRUE(runningAtTheEnd);  // still running while the end is being shown
}

// At a million planets a copy of the lines for the map panel cost half a second before the
// box: the window gets the very lines the run made.
TEST(RunControllerTest, TheRunsLinesReachTheWindowUncopied) {
  RunController runs(RealFileSystem());
  const char* madeAt = nullptr;
  const RunController::RunJob job = [&madeAt](FileSystem&, const RunCallbacks&,
                                              std::vector<TryScore>*) {
    RunOutcome outcome;
    outcome.completed = true;
    outcome.lists.planets.Append("1 Planet 10.00 20.00 1.00 2.00", 1);
    madeAt = outcome.lists.planets.Line(0).data();
    return outcome;
  };
  const char* shownAt = nullptr;
  QObject::connect(&runs, &RunController::Finished, [&](RunResult& r) {
    if (r.lists && !r.lists->planets.empty()) shownAt = r.lists->planets.Line(0).data();
  });
  ASSERT_TRUE(runs.Start({}, job));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !runs.Running(); }, 20000));
  ASSERT_NE(madeAt, nullptr);
  EXPECT_EQ(shownAt, madeAt);
}

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
