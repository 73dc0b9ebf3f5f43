// Work split over threads: the pieces of a range, shared by a pool of long-lived threads.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quarnel {

// Below this many items a range is not worth a thread.
inline constexpr std::size_t kMinItemsPerThread = 8192;

// How many pieces ForEachPiece cuts [0, n) into for `threads` threads: one per thread, but
// none smaller than kMinItemsPerThread, and at least one.
inline std::size_t PieceCount(std::size_t n, unsigned threads) {
  return std::max<std::size_t>(1, std::min<std::size_t>(threads, n / kMinItemsPerThread));
}

// Piece p of the PieceCount(n, threads) pieces of [0, n) begins here (p = pieces: n).
inline std::size_t PieceBegin(std::size_t n, std::size_t pieces, std::size_t p) {
  return n * p / pieces;
}

// A calling thread and threads() - 1 workers that wait between the calls of Run, started
// once and joined when the pool goes, so that the many short steps of a run start no thread
// of their own.
class WorkerPool {
 public:
  // A pool of `threads` threads in all (at least 1; the calling thread is one of them).
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  unsigned threads() const { return static_cast<unsigned>(workers_.size()) + 1; }

  // Calls task(i) for every i in [0, count), each once, on the calling thread and the
  // workers, and returns when every call is done; then rethrows what the first call in
  // index order to throw threw. One Run at a time (calls from several threads wait).
  void Run(std::size_t count, const std::function<void(std::size_t)>& task);

 private:
  void Work();
  // Takes and does tasks of the current Run until none is left to take; `lock` is held on
  // entry and on return.
  void TakeTasks(std::unique_lock<std::mutex>& lock);

  std::mutex run_;  // one Run at a time
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  // Guarded by mutex_: the current Run's task, its count, the next index to take and the
  // calls finished.
  const std::function<void(std::size_t)>* task_ = nullptr;
  std::vector<std::exception_ptr>* failures_ = nullptr;
  std::size_t count_ = 0, next_ = 0, finished_ = 0;
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

// Calls body(piece, begin, end) for each of the PieceCount(n, pool.threads()) pieces of
// [0, n) on the pool's threads and returns when all are done; then rethrows what a piece
// threw. A range too small to split is done in one piece on the calling thread.
template <typename Body>
void ForEachPiece(WorkerPool& pool, std::size_t n, Body&& body) {
  const std::size_t pieces = PieceCount(n, pool.threads());
  if (pieces == 1) {
    if (n > 0) body(std::size_t{0}, std::size_t{0}, n);
    return;
  }
  pool.Run(pieces, [&body, n, pieces](std::size_t p) {
    body(p, PieceBegin(n, pieces, p), PieceBegin(n, pieces, p + 1));
  });
}

// ForEachPiece on a pool of `threads` threads made for the call.
template <typename Body>
void ForEachPiece(std::size_t n, unsigned threads, Body&& body) {
  if (PieceCount(n, threads) == 1) {
    if (n > 0) body(std::size_t{0}, std::size_t{0}, n);
    return;
  }
  WorkerPool pool(threads);
  ForEachPiece(pool, n, body);
}

}  // namespace quarnel
