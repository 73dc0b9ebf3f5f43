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
#include <thread>

#include "files/files.h"
#include "run/run.h"
#include "run/session.h"
#include "run/used_values.h"
#include "text/text.h"

namespace quarnel {

// What a run leaves when it ends.
struct RunResult {
  RunOutcome outcome;
  // What ended the run early (a file error, a refusal); null when it ran to its end or was
  // dropped.
  std::exception_ptr error;
  // For the map panel, made on the run's thread: a copy of the planet lines (null when the
  // run did not complete, or there was no memory for the copy) and the values it used.
  std::shared_ptr<const TextLines> planets;
  UsedValues used;
};

// Every signal is emitted on the thread the controller lives on (the window's).
class RunController : public QObject {
  Q_OBJECT

 public:
  // The run itself, called on the run's thread: Button2Run with `files` unless tests give
  // their own.
  using RunStep = std::function<RunOutcome(const RunFields& fields, const RunPaths& paths,
                                           const RunCallbacks& callbacks)>;

  explicit RunController(FileSystem& files, QObject* parent = nullptr, RunStep step = {});
  // Drops a run in progress.
  ~RunController() override;

  // Starts a run of the fields into paths; refused (false) while one is in progress. The
  // last run's lists are let go on the new run's thread, before the run needs the memory.
  bool Start(RunFields fields, RunPaths paths, RunLists last = {});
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
  // Queues call on the controller's thread.
  template <typename Call>
  void Post(Call&& call) {
    QMetaObject::invokeMethod(this, std::forward<Call>(call), Qt::QueuedConnection);
  }

  FileSystem& files_;
  RunStep step_;
  std::thread thread_;
  std::atomic<bool> cancel_{false};
  int run_ = 0;  // the number of the latest run
  bool running_ = false;
};

}  // namespace quarnel
