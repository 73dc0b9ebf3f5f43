/*
 * Runs handed-over steps on a thread of its own, with one mutex guarding the waiting slot, the
 * superseded list and the stop flag.
 */
#include "ui/map_worker.h"

#include <utility>

namespace quarnel {

MapWorker::MapWorker() : thread_([this] { Loop(); }) {}

MapWorker::~MapWorker() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    waiting_ = nullptr;
  }
  wake_.notify_one();
  thread_.join();
}

void MapWorker::Hand(std::function<void()> step) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (waiting_) superseded_.push_back(std::move(waiting_));
    waiting_ = std::move(step);
  }
  wake_.notify_one();
}

void MapWorker::Loop() {
  for (;;) {
    std::function<void()> step;
    std::vector<std::function<void()>> superseded;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || waiting_; });
      if (stop_) return;
      step = std::exchange(waiting_, nullptr);
      superseded.swap(superseded_);
    }
    // The lock is already released here, so a capture whose destructor calls Hand does not
    // deadlock, and callers do not wait for a slow release.
    superseded.clear();
    step();
  }
}

}  // namespace quarnel
