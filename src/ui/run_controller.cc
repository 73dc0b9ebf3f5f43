#include "ui/run_controller.h"

#include <new>
#include <utility>

#include "ui/design_form.h"
#include "ui/map_worker.h"

namespace quarnel {

RunController::RunController(FileSystem& files, QObject* parent)
    : QObject(parent), files_(files), freeing_(std::make_unique<MapWorker>()) {}

RunController::~RunController() { Drop(); }

void RunController::LetGo(std::shared_ptr<const RunLists> lists) {
  if (!lists) return;
  try {
    freeing_->Hand([lists = std::move(lists)] {});
  } catch (const std::bad_alloc&) {
    // No room to hand them over: they are freed here.
  }
}

bool RunController::Start(RunFields fields, RunJob job, std::shared_ptr<const RunLists> last) {
  if (running_) return false;
  running_ = true;
  const int run = ++run_;
  cancel_ = false;
  RunCallbacks callbacks;
  callbacks.progress = [this](int value) { Post([this, value] { emit Progress(value); }); };
  callbacks.blankNameReplaced = [this](const std::string& cp1251) {
    Post([this, name = FromCp1251(cp1251)] { emit GameNameReplaced(name); });
  };
  callbacks.planetsPlaced = [this](std::int64_t placed, std::int64_t total) {
    Post([this, placed, total] { emit PlanetsPlaced(placed, total); });
  };
  callbacks.cancel = &cancel_;
  thread_ = std::thread([this, run, fields = std::move(fields), job = std::move(job),
                         callbacks = std::move(callbacks), last = std::move(last)]() mutable {
    // The last run's lists are freed beside the run, which needs their memory only later.
    LetGo(std::move(last));
    auto result = std::make_shared<RunResult>();
    try {
      result->outcome = job(files_, callbacks, &result->tries);
    } catch (...) {
      result->error = std::current_exception();
    }
    RunOutcome& outcome = result->outcome;
    if (!outcome.completed) {
      // Nothing of a dropped or failed run is shown; its lines are freed neither on the
      // window's thread nor while a close waits for this thread to end.
      try {
        LetGo(std::make_shared<const RunLists>(std::move(outcome.lists)));
      } catch (const std::bad_alloc&) {
        outcome.lists = {};
      }
    } else {
      try {
        result->used = DescribeUsedValues(fields, outcome.used);
        result->warnings = EmptyMapTexts(outcome.used);
        std::int64_t unspaced = 0;
        for (const RaceOutcome& race : outcome.races) unspaced += race.unspaced;
        result->unspacedNote = UnspacedText(unspaced, outcome.estimatedUnspaced);
        result->lists = std::make_shared<const RunLists>(std::move(outcome.lists));
      } catch (const std::bad_alloc&) {
        // The report stands; the panel keeps the map it has.
        result->lists.reset();
      }
    }
    Post([this, run, result = std::move(result)]() mutable { FinishRun(run, std::move(result)); });
  });
  return true;
}

void RunController::FinishRun(int run, std::shared_ptr<RunResult> result) {
  if (run != run_ || !running_) return;    // a run dropped, its result late
  if (thread_.joinable()) thread_.join();  // this call was its last act
  emit Finished(*result);
  running_ = false;
}

void RunController::Drop() {
  if (!thread_.joinable()) return;
  cancel_ = true;
  thread_.join();
  running_ = false;
}

}  // namespace quarnel
