/*
 * Hands out task indices from one counter under a mutex, so uneven tasks spread themselves over
 * the threads. Run publishes a task with fresh counters, takes indices in the same loop as the
 * workers, then waits for the finished count.
 */
#include "mapgen/parallel.h"

namespace quarnel {

WorkerPool::WorkerPool(unsigned threads) {
  // With threads 4 this gives 3 workers; with 0 or 1 none, and Run does every task itself.
  const unsigned workers = threads > 1 ? threads - 1 : 0;
  workers_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void WorkerPool::TakeTasks(std::unique_lock<std::mutex>& lock) {
  while (task_ != nullptr && next_ < count_) {
    const std::size_t i = next_++;
    const auto* task = task_;
    auto* failures = failures_;
    lock.unlock();
    // Each index has its own slot in failures, so storing an exception needs no lock.
    try {
      (*task)(i);
    } catch (...) {
      (*failures)[i] = std::current_exception();
    }
    lock.lock();
    if (++finished_ == count_) done_.notify_all();
  }
}

void WorkerPool::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || (task_ != nullptr && next_ < count_); });
    if (stop_) return;
    TakeTasks(lock);
  }
}

void WorkerPool::Run(std::size_t count, const std::function<void(std::size_t)>& task) {
  if (count == 0) return;
  std::lock_guard one(run_);
  std::vector<std::exception_ptr> failures(count);
  std::unique_lock lock(mutex_);
  task_ = &task;
  failures_ = &failures;
  count_ = count;
  next_ = 0;
  finished_ = 0;
  if (count > 1) wake_.notify_all();
  TakeTasks(lock);
  // Workers may still be inside their last tasks, which use the caller's task and the local
  // failures.
  done_.wait(lock, [this] { return finished_ == count_; });
  task_ = nullptr;
  failures_ = nullptr;
  lock.unlock();
  for (const auto& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace quarnel
