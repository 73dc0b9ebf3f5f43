#include "ui/run_controller.h"

#include <new>
#include <utility>

#include "ui/design_form.h"

namespace quarnel {

RunController::RunController(FileSystem& files, QObject* parent)
    : QObject(parent), files_(files) {}

RunController::~RunController() { Drop(); }

bool RunController::Start(RunFields fields, RunJob job, RunLists last) {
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
    { const RunLists dropped = std::move(last); }
    auto result = std::make_shared<RunResult>();
    try {
      result->outcome = job(files_, callbacks, &result->tries);
    } catch (...) {
      result->error = std::current_exception();
    }
    if (result->outcome.completed) {
      try {
        const RunOutcome& outcome = result->outcome;
        result->used = DescribeUsedValues(fields, outcome.used);
        result->warnings = EmptyMapTexts(outcome.used);
        std::int64_t unspaced = 0;
        for (const RaceOutcome& race : outcome.races) unspaced += race.unspaced;
        result->unspacedNote = UnspacedText(unspaced, outcome.estimatedUnspaced);
        result->planets = std::make_shared<const PlanetList>(result->outcome.lists.planets);
      } catch (const std::bad_alloc&) {
        // No room for the panel's copy: the report stands, the panel keeps the map it has.
        result->planets.reset();
      }
    }
    // The result, with its lines, goes on to the window's thread, which lets them go there.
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
