// Test helpers for runs: the window's fields built from named counts, the folders of a run,
// and a recorder of what a run tells through its callbacks.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "run/run.h"
#include "run/session.h"

namespace quarnel::testing {

// Planets per race, in the order of the settings keys; a fresh record holds the defaults.
struct Counts {
  std::int32_t hw = 1, dw = 2, s = 1, b = 2, n = 3, r = 2, t = 5;
};

// The window's fields with the default map size, cluster size, pair coefficient and game
// name ("300", "25", "0.7", "Kesmor1"), the counts given, and no seed.
inline RunFields DefaultFields(const Counts& counts = {}) {
  RunFields f;
  f[setting::SizeMap] = "300";
  f[setting::Rc] = "25";
  f[setting::Kc] = "0.7";
  f[setting::NameGame] = "Kesmor1";
  f.SetCount(setting::CountHW, counts.hw);
  f.SetCount(setting::CountDW, counts.dw);
  f.SetCount(setting::CountS, counts.s);
  f.SetCount(setting::CountB, counts.b);
  f.SetCount(setting::CountN, counts.n);
  f.SetCount(setting::CountR, counts.r);
  f.SetCount(setting::CountT, counts.t);
  return f;
}

// The folder (ending in "/") for both the settings file and the report, as the window has it.
inline RunPaths PathsIn(const std::string& folder) { return RunPaths{folder, folder}; }

// Records what a run tells through the callbacks it gives (Callbacks); it must outlive the run.
class RunRecorder {
 public:
  struct Placed {
    std::int64_t placed, total;
  };

  // Callbacks that record into this object, with `cancel` as the run's cancel flag.
  RunCallbacks Callbacks(const std::atomic<bool>* cancel = nullptr) {
    RunCallbacks callbacks;
    callbacks.progress = [this](int value) {
      progress = value;
      progressSeen.push_back(value);
      if (onProgress) onProgress(value);
    };
    callbacks.planetsPlaced = [this](std::int64_t placed, std::int64_t total) {
      planetsPlaced.push_back({placed, total});
    };
    callbacks.blankNameReplaced = [this](const std::string& cp1251) {
      nameField.push_back(cp1251);
    };
    callbacks.cancel = cancel;
    return callbacks;
  }

  int progress = -1;  // the gauge as last set
  std::vector<int> progressSeen;
  std::vector<std::string> nameField;
  std::vector<Placed> planetsPlaced;
  // Called after each gauge value is recorded, when set.
  std::function<void(int)> onProgress;
};

}  // namespace quarnel::testing
