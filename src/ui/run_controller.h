// One generation run at a time off the window's thread: the run's thread, its cancel flag,
// and the relay that hands what the run tells (progress, a replaced game name, planets
// placed, its end) to the window's thread, in order.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/files.h"
#include "run/run.h"
#include "run/session.h"
#include "run/used_values.h"
#include "text/text.h"
#include "ui/fairest_tries.h"

namespace quarnel {

class MapWorker;

// What a run leaves when it ends.
struct RunResult {
  RunOutcome outcome;
  // What ended the run early (a file error, a refusal); null when it ran to its end or was
  // dropped.
  std::exception_ptr error;
  // The run's lists (the outcome's, moved here on the run's thread), shared with the map
  // panel rather than copied for it: whoever lets them go last frees them, never on the
  // window's thread.
  std::shared_ptr<const RunLists> lists;
  // Made on the run's thread, once it completed: the values it used, with why the map is
  // empty (for the list of values) and the placements without spacing beside the estimate
  // (for the note beside the gauge); the tries of a press that made several maps.
  UsedValues used;
  std::vector<std::string> warnings;
  std::string unspacedNote;
  std::vector<TryScore> tries;
};

// Every signal is emitted on the thread the controller lives on (the window's).
class RunController : public QObject {
  Q_OBJECT

 public:
  // What a run does on its thread: its outcome, with the tries it made in *tries.
  using RunJob = std::function<RunOutcome(FileSystem& files, const RunCallbacks& callbacks,
                                          std::vector<TryScore>* tries)>;

  explicit RunController(FileSystem& files, QObject* parent = nullptr);
  // Drops a run in progress.
  ~RunController() override;

  // Starts job, a run of the fields (those the list of values used describes); refused
  // (false) while one is in progress. The last run's lists are let go on the new run's
  // thread, before the run needs the memory.
  bool Start(RunFields fields, RunJob job, std::shared_ptr<const RunLists> last = {});
  // Raises the cancel flag of the run in progress, if any, and waits for its thread to end.
  // Its result is never delivered: a Finished already on its way is dropped.
  void Drop();
  // From Start until the handlers of Finished have returned, or until Drop.
  bool Running() const { return running_; }

 signals:
  void Progress(int percent);
  // A blank game name was replaced by this one.
  void GameNameReplaced(const QString& name);
  void PlanetsPlaced(qint64 placed, qint64 total);
  // The run has ended; the result is the handlers' to take from.
  void Finished(RunResult& result);

 private:
  // On the window's thread, after run `run`'s thread has posted its result as its last act.
  // A result of a run that was dropped, or superseded since, is dropped.
  void FinishRun(int run, std::shared_ptr<RunResult> result);
  // Frees lists on a thread of their own (a million lines take a fifth of a second); a
  // step handed over later supersedes a waiting one, which is freed there too.
  void LetGo(std::shared_ptr<const RunLists> lists);
  // Queues call on the controller's thread.
  template <typename Call>
  void Post(Call&& call) {
    QMetaObject::invokeMethod(this, std::forward<Call>(call), Qt::QueuedConnection);
  }

  FileSystem& files_;
  std::unique_ptr<MapWorker> freeing_;
  std::thread thread_;
  std::atomic<bool> cancel_{false};
  int run_ = 0;  // the number of the latest run
  bool running_ = false;
};

}  // namespace quarnel
