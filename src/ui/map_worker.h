// One thread that runs only the newest of the steps handed to it: the map panel's way of
// keeping a long step off the window's thread while the user asks for something newer.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quarnel {

// A step handed over while another runs waits in a slot of one; a newer one takes its place
// there, so that a superseded step that has not begun never runs. A superseded step is let go
// (destroyed) on the worker's thread too, never on the caller's: it may hold a million lines.
// Steps run one at a time, in the order they were handed over, on one thread.
class MapWorker {
 public:
  MapWorker();
  // Drops the waiting step (destroying it on the caller's thread) and waits for the running
  // one to end.
  ~MapWorker();
  MapWorker(const MapWorker&) = delete;
  MapWorker& operator=(const MapWorker&) = delete;

  // Hands over a step, superseding the one that waits, if any; returns at once.
  void Hand(std::function<void()> step);

 private:
  void Loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::function<void()> waiting_;
  std::vector<std::function<void()>> superseded_;
  bool stop_ = false;
  std::thread thread_;  // last: starts once the rest is ready
};

}  // namespace quarnel
