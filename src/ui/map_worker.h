// One thread that runs only the newest of the steps handed to it: the map panel's way of
// keeping a long step off the window's thread while the user asks for something newer.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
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

// What LetGoAside puts in a shared pointer: the object's own holder, handed to `aside` when
// the last holder lets go of it on the thread `home`.
template <typename T>
struct LetGoAsideDeleter {
  std::shared_ptr<T> held;
  std::thread::id home;
  std::weak_ptr<MapWorker> aside;

  void operator()(T*) {
    std::shared_ptr<T> last = std::move(held);
    if (std::this_thread::get_id() != home) return;  // let go here, off the home thread
    if (const std::shared_ptr<MapWorker> worker = aside.lock()) {
      worker->Hand([last = std::move(last)] {});
    }
  }
};

// `held` (a map of a million planets takes tens of milliseconds to free) as a holder that,
// when the last of its copies is let go on the thread `home` (the window's), frees the
// object on `aside`'s thread instead, there as a step of its own; on any other thread, or
// once `aside` is gone, at once. Wrapping a holder made by LetGoAside again gives it back.
template <typename T>
std::shared_ptr<T> LetGoAside(std::shared_ptr<T> held, std::thread::id home,
                              const std::shared_ptr<MapWorker>& aside) {
  if (!held || std::get_deleter<LetGoAsideDeleter<T>>(held) != nullptr) return held;
  T* object = held.get();
  return std::shared_ptr<T>(object, LetGoAsideDeleter<T>{std::move(held), home, aside});
}

}  // namespace quarnel
