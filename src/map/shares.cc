/*
 * Spreads numbered tasks over a few threads through one shared counter, so a thread that finishes
 * early simply takes the next index. The caller works beside its helpers, and a throwing task does
 * not stop the others.
 */
#include "map/shares.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace quarnel {

std::size_t StepThreads(std::size_t tasks) {
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(std::min(processors, kMostStepThreads), 1,
                                 std::max<std::size_t>(tasks, 1));
}

std::size_t PieceCountOf(std::size_t items, std::size_t perPiece) {
  // Rounds up: 10 items at 4 apiece give 13 / 4 = 3 pieces.
  return std::max<std::size_t>(1, (items + perPiece - 1) / std::max<std::size_t>(perPiece, 1));
}

void RunTasks(std::size_t tasks, const std::function<void(std::size_t)>& task) {
  std::vector<std::exception_ptr> failures(tasks);
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < tasks; i = next++) {
      try {
        task(i);
      } catch (...) {
        failures[i] = std::current_exception();
      }
    }
  };
  {
    // Leaving this scope joins the helpers, so failures is complete when read below.
    std::vector<std::jthread> threads;
    for (std::size_t t = 1; t < StepThreads(tasks); ++t) threads.emplace_back(work);
    work();
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace quarnel
