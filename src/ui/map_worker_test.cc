#include "ui/map_worker.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace quarnel {
namespace {

constexpr auto kPatience = std::chrono::seconds(20);

// What the steps did, from any thread.
struct Log {
  std::mutex mutex;
  std::vector<std::string> ran;
  std::vector<std::thread::id> releasedOn;  // where the steps' captures were destroyed

  void Ran(const std::string& name) {
    const std::lock_guard<std::mutex> lock(mutex);
    ran.push_back(name);
  }
  void Released() {
    const std::lock_guard<std::mutex> lock(mutex);
    releasedOn.push_back(std::this_thread::get_id());
  }
};

// A step that notes where it is let go: its capture's last copy notes the thread.
std::function<void()> NotedStep(Log& log, std::string name, std::function<void()> then = {}) {
  std::shared_ptr<void> capture(nullptr, [&log](void*) { log.Released(); });
  return [&log, name, capture, then] {
    log.Ran(name);
    if (then) then();
  };
}

// A step that runs until released, and says when it has begun.
struct Gate {
  std::promise<void> started, release;
  std::shared_future<void> opened = release.get_future().share();
  std::function<void()> Step(Log& log) {
    return [this, &log] {
      log.Ran("gate");
      started.set_value();
      opened.wait();
    };
  }
};

TEST(MapWorkerTest, OnlyTheNewestWaitingStepRunsAndTheOthersAreLetGoOnItsThread) {
  Log log;
  Gate gate;
  // c's thread, and how many steps had been let go when c ran.
  std::promise<std::pair<std::thread::id, std::size_t>> lastRan;
  auto worker = std::make_unique<MapWorker>();
  worker->Hand(gate.Step(log));
  ASSERT_EQ(gate.started.get_future().wait_for(kPatience), std::future_status::ready);
  worker->Hand(NotedStep(log, "a"));
  worker->Hand(NotedStep(log, "b"));
  worker->Hand(NotedStep(log, "c", [&] {
    const std::lock_guard<std::mutex> lock(log.mutex);
    lastRan.set_value({std::this_thread::get_id(), log.releasedOn.size()});
  }));
  gate.release.set_value();
  auto ran = lastRan.get_future();
  ASSERT_EQ(ran.wait_for(kPatience), std::future_status::ready);
  const auto [workerThread, releasedBeforeC] = ran.get();
  worker.reset();  // c is let go on the worker's thread before that thread ends

  const std::lock_guard<std::mutex> lock(log.mutex);
  EXPECT_EQ(log.ran, (std::vector<std::string>{"gate", "c"}));
  EXPECT_NE(workerThread, std::this_thread::get_id());
  // a and b were let go before c ran, and every step on the worker's thread.
  EXPECT_EQ(releasedBeforeC, 2u);
  ASSERT_EQ(log.releasedOn.size(), 3u);
  for (const std::thread::id on : log.releasedOn) EXPECT_EQ(on, workerThread);
}

TEST(MapWorkerTest, StepsHandedOneAfterAnotherAllRunInOrder) {
  Log log;
  MapWorker worker;
  for (const char* name : {"a", "b", "c"}) {
    std::promise<void> done;
    auto finished = done.get_future();
    worker.Hand(NotedStep(log, name, [&done] { done.set_value(); }));
    ASSERT_EQ(finished.wait_for(kPatience), std::future_status::ready) << name;
  }
  const std::lock_guard<std::mutex> lock(log.mutex);
  EXPECT_EQ(log.ran, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(MapWorkerTest, GoingAwayWaitsForTheRunningStepAndDropsTheWaitingOne) {
  Log log;
  Gate gate;
  auto worker = std::make_unique<MapWorker>();
  worker->Hand(gate.Step(log));
  ASSERT_EQ(gate.started.get_future().wait_for(kPatience), std::future_status::ready);
  worker->Hand(NotedStep(log, "waiting"));
  std::atomic<bool> gone{false};
  std::thread destroy([&] {
    worker.reset();
    gone = true;
  });
  // The running step holds the destructor until it ends.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(gone);
  gate.release.set_value();
  destroy.join();
  EXPECT_TRUE(gone);
  const std::lock_guard<std::mutex> lock(log.mutex);
  EXPECT_EQ(log.ran, std::vector<std::string>{"gate"});
  EXPECT_EQ(log.releasedOn.size(), 1u);  // the waiting step was let go all the same
}

// Where an object wrapped by LetGoAside is destroyed: let go on its home thread it goes to the
// worker's thread, unless the worker is gone; let go on another thread it goes there.
TEST(LetGoAsideTest, TheLastHolderOnTheHomeThreadFreesOnTheWorkersThread) {
  struct Probe {
    explicit Probe(std::promise<std::thread::id>* promise) : freedOn(promise) {}
    ~Probe() { freedOn->set_value(std::this_thread::get_id()); }
    std::promise<std::thread::id>* freedOn;
  };
  const std::thread::id here = std::this_thread::get_id();
  const struct {
    const char* name;
    bool homeHere, workerGone, freedHere;
  } cases[] = {{"home thread, worker there", true, false, false},
               {"home thread, worker gone", true, true, true},
               {"another thread's home", false, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::promise<std::thread::id> freedOn;
    auto worker = std::make_shared<MapWorker>();
    const std::thread::id home = c.homeHere ? here : std::thread::id();
    auto held = LetGoAside(std::make_shared<const Probe>(&freedOn), home, worker);
    EXPECT_EQ(LetGoAside(held, home, worker), held);  // wrapped once
    if (c.workerGone) worker.reset();
    held.reset();
    std::future<std::thread::id> freed = freedOn.get_future();
    ASSERT_EQ(freed.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(freed.get() == here, c.freedHere);
  }
}

}  // namespace
}  // namespace quarnel
