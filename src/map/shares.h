// Work over a large map split into tasks that a few threads take in turn, for the steps
// that read a report, make a map or work out its figures.
#pragma once

#include <cstddef>
#include <functional>

namespace quarnel {

// The most threads such a step keeps busy, the calling one included.
inline constexpr std::size_t kMostStepThreads = 8;

// How many threads RunTasks uses for `tasks` tasks: one per task, at most the machine's
// processors and kMostStepThreads, at least one.
std::size_t StepThreads(std::size_t tasks);

// How many pieces of about `perPiece` items each `items` items make: at least one.
std::size_t PieceCountOf(std::size_t items, std::size_t perPiece);

// Piece p of [0, items) cut into `pieces` nearly equal pieces begins here (p = pieces gives
// items).
inline std::size_t PieceStart(std::size_t items, std::size_t pieces, std::size_t p) {
  return items / pieces * p + items % pieces * p / pieces;
}

// Calls task(i) for every i in [0, tasks), each once, on the calling thread and up to
// StepThreads(tasks) - 1 threads of its own, and returns when every call has ended; then
// rethrows what the call of the lowest index that threw threw. The tasks are taken in index
// order; what they compute must not depend on which thread runs them.
void RunTasks(std::size_t tasks, const std::function<void(std::size_t)>& task);

}  // namespace quarnel
