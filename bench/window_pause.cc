// The window during runs at the planet limit, headless: the longest pause of its event loop
// while a run goes on and while its map is made and drawn, the press of the button to the
// confirmation box beside `quarnel-cli generate` at the same values, the map in view after
// the box, and how long closing the window takes at moments of a run.
//
//   quarnel_window_pause [--trash N] [--runs N] [--cli PATH] [--slow MS] [--held] [--screen WxH]
//                        [--reopen]
//
// --trash: Trash planets per race (default 83322, the planet limit); --runs: presses measured
// (default 5, all in one window, each with its own seed, so that every press after the first
// replaces a map of the same size); --cli: the quarnel-cli run after each press at the same
// values and seed (default: the one beside this program's folder); --slow: the events on the
// window's thread that took longer than this are listed (default 8 ms); --held: what the
// longest pause after the box held is listed for every press (else for the worst one);
// --screen: the headless screen's size (default 1280x800, the window's own; see
// UseHeadlessScreen); --reopen: the measured window starts as a returning user's does,
// reopening the report a window before it wrote (else it starts without a map, and its first
// press fills its tables for the first time).
//
// The event loop is measured as the window lives it: it sleeps when it has nothing to do, and
// a timer of 1 ms wakes it, so a pause is the gap between two turns (two of those wake-ups)
// with the loop's own work and the machine's scheduling in it. Beside that, every event the
// window's thread handles is timed, in wall and in processor time of that thread (its own
// time, without the events it sent on): the longest tells the window's own work from a
// processor taken away by the machine. The turns themselves are timed too, from the first
// event a turn hands over to the loop's next sleep: under glib a timer that fired waits behind
// the posted events for a turn, so a gap between two wake-ups may hold two turns of work.
// And the loop is timed as a key or a mouse move would find it: a timer file of the system that
// is ready every 1 ms, watched by a socket notifier as input from a socket is, at the priority
// of the posted events. Its gap is the longest a key pressed would wait for the window to take
// it: the loop takes such input once no posted event is left (the events that the events
// handled post are handled first), and without the delay of a timer that fired.

#include <sys/timerfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QSocketNotifier>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/main_window.h"
#include "ui/map_panel.h"
#include "ui/map_view.h"
#include "ui/seed_panel.h"

namespace {

constexpr std::uint64_t kFirstSeed = 20240611;

// A fresh folder for the program's files, removed at the end.
struct Folder {
  Folder()
      : path(std::filesystem::temp_directory_path() /
             ("quarnel-pause-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(path);
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::string Slash() const { return path.string() + "/"; }
  std::filesystem::path path;
};

std::int64_t ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// One event on the window's thread that took long: its receiver, its type and the time it
// took itself (the events it sent on and the sleeps of a nested loop left out), in wall and
// processor time of the thread.
struct SlowEvent {
  std::string receiver;
  int type = 0;
  std::int64_t selfNs = 0, selfCpuNs = 0;
  std::string phase;
};

// The longest of a phase (until the box; from the box until the map and its figures are
// drawn): the gap between two turns of the event loop, and the event that took the longest
// itself, with its processor time.
struct Longest {
  // turnNs: the longest turn of the loop itself, from the first event it handed over after it
  // woke to the moment it was about to sleep again (under glib the 1 ms timer is put behind
  // the posted events for a turn after it fired, so a gap may hold two turns).
  // inputNs: the longest gap between two readings of the input probe; inputCpuNs: the
  // window's thread's processor time in it.
  std::int64_t gapNs = 0, eventNs = 0, eventCpuNs = 0, turnNs = 0, inputNs = 0, inputCpuNs = 0;
  // What the window's thread handled in the longest gap: each event it was handed by the
  // loop, with its time (the events it sent on included).
  std::vector<std::string> inGap;
};

// An event as the loop handed it over: who got it, of which type, in how long (wall and
// processor time of the window's thread).
struct Handled {
  const char* receiver;
  QString name;
  int type;
  std::int64_t ns, cpuNs;
};

// The application, timing every event it delivers on the window's thread, and the turns of
// its event loop: the wake-ups of a 1 ms timer.
class TimedApplication : public QApplication {
 public:
  TimedApplication(int& argc, char** argv) : QApplication(argc, argv) {
    clock_.start();
    // Until the next event the loop sleeps (also inside an event, in a modal box's loop).
    QObject::connect(QAbstractEventDispatcher::instance(),
                     &QAbstractEventDispatcher::aboutToBlock,
                     [this] {
                       blockedAt_ = clock_.nsecsElapsed();
                       EndTurn(blockedAt_);
                       blockDepth_ = frames_.size();
                     });
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                     [this] { awakeAt_ = clock_.nsecsElapsed(); });
    tick_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick_, &QTimer::timeout, [this] { Tick(); });
    tick_.start(1);
    // The input probe: a timer file ready every 1 ms, read when the loop takes input.
    probeFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (probeFd_ >= 0) {
      const itimerspec every{{0, 1000000}, {0, 1000000}};
      timerfd_settime(probeFd_, 0, &every, nullptr);
      probe_ = new QSocketNotifier(probeFd_, QSocketNotifier::Read, this);
      QObject::connect(probe_, &QSocketNotifier::activated, [this] { ReadProbe(); });
    }
  }
  ~TimedApplication() override {
    delete probe_;
    if (probeFd_ >= 0) close(probeFd_);
  }

  bool notify(QObject* receiver, QEvent* event) override {
    if (QThread::currentThread() != thread()) return QApplication::notify(receiver, event);
    const std::int64_t now = clock_.nsecsElapsed();
    if (blockedAt_ >= 0 && !frames_.empty()) frames_.back().asleep += now - blockedAt_;
    blockedAt_ = -1;
    // A turn begins with the first event of the loop that slept (a modal box's loop inside an
    // event too).
    if (turnStart_ < 0 && frames_.size() == blockDepth_) turnStart_ = now;
    // The receiver may be gone once its event is handled (a deferred delete, a single-shot
    // timer): what is told of it afterwards is read before, or through a guard.
    const char* const className = receiver->metaObject()->className();
    const int type = static_cast<int>(event->type());
    const QPointer<QObject> alive(receiver);
    frames_.push_back({now, ThreadCpuNs(), 0, 0, 0});
    const bool done = QApplication::notify(receiver, event);
    const Frame frame = frames_.back();
    frames_.pop_back();
    const std::int64_t total = clock_.nsecsElapsed() - frame.start - frame.asleep;
    const std::int64_t totalCpu = ThreadCpuNs() - frame.cpu;
    const std::int64_t self = total - frame.children, selfCpu = totalCpu - frame.childrenCpu;
    // A loop of its own inside the event (a modal box) ended the turn when it slept; what the
    // event did after that loop woke for the last time belongs to the turn going on.
    if (frames_.empty() && turnStart_ < 0) turnStart_ = std::max(awakeAt_, frame.start);
    if (!frames_.empty()) {
      frames_.back().children += total;
      frames_.back().childrenCpu += totalCpu;
      frames_.back().asleep += frame.asleep;
    } else if (into_ != nullptr && total > 100000) {
      sinceTick_.push_back(
          {className, alive ? receiver->objectName() : QString(), type, total, totalCpu});
    }
    if (into_ != nullptr && self > into_->eventNs) {
      into_->eventNs = self;
      into_->eventCpuNs = selfCpu;
    }
    if (self > slowNs && slow.size() < 200) {
      std::string name = className;
      // A widget without a name by the nearest named widget it stands in.
      const QObject* named = alive ? receiver : nullptr;
      while (named != nullptr && named->objectName().startsWith(QLatin1String("qt_"))) {
        named = named->parent();
      }
      if (named != nullptr && named != receiver) {
        name.append(" in ").append(named->metaObject()->className());
      }
      if (named != nullptr && !named->objectName().isEmpty()) {
        name.append(1, ' ').append(named->objectName().toStdString());
      }
      slow.push_back({std::move(name), type, self, selfCpu, phase});
    }
    return done;
  }

  // Starts a phase named `name`: its figures from now on go to `into` (nullptr: nowhere).
  // A pause going on when one measured phase follows another belongs to both: it began in
  // the one and ends in the other (the box is seen by a timer, which waits out the rounds of
  // events around the box's first showing).
  void Into(Longest* into, std::string name) {
    const std::int64_t now = clock_.nsecsElapsed(), cpu = ThreadCpuNs();
    const bool goesOn = into_ != nullptr && into != nullptr;
    if (into_ != nullptr) {
      NoteGap(now);
      NoteProbe(now, cpu);
      if (turnStart_ >= 0) into_->turnNs = std::max(into_->turnNs, now - turnStart_);
    }
    into_ = into;
    phase = std::move(name);
    if (goesOn) return;
    lastTick_ = now;
    lastProbe_ = now;
    lastProbeCpu_ = cpu;
    if (turnStart_ >= 0) turnStart_ = now;
    sinceTick_.clear();
  }

  std::int64_t slowNs = 8000000;
  std::string phase = "start";
  std::vector<SlowEvent> slow;

 private:
  struct Frame {
    std::int64_t start, cpu, children, childrenCpu, asleep;
  };
  void EndTurn(std::int64_t now) {
    if (turnStart_ < 0) return;
    if (into_ != nullptr) into_->turnNs = std::max(into_->turnNs, now - turnStart_);
    turnStart_ = -1;
  }
  void Tick() {
    const std::int64_t now = clock_.nsecsElapsed();
    NoteGap(now);
    sinceTick_.clear();
    lastTick_ = now;
  }
  // The gap since the last tick, as the phase's longest when it is.
  void NoteGap(std::int64_t now) {
    if (into_ != nullptr && now - lastTick_ > into_->gapNs) {
      into_->gapNs = now - lastTick_;
      into_->inGap.clear();
      for (const Handled& h : sinceTick_) {
        char text[200];
        std::snprintf(text, sizeof text, "%.1f ms (processor %.1f ms) %s %s (event type %d)",
                      h.ns / 1e6, h.cpuNs / 1e6, h.receiver, h.name.toStdString().c_str(), h.type);
        into_->inGap.push_back(text);
      }
    }
  }

  void ReadProbe() {
    std::uint64_t expirations = 0;
    if (read(probeFd_, &expirations, sizeof expirations) < 0) return;
    const std::int64_t now = clock_.nsecsElapsed(), cpu = ThreadCpuNs();
    NoteProbe(now, cpu);
    lastProbe_ = now;
    lastProbeCpu_ = cpu;
  }
  void NoteProbe(std::int64_t now, std::int64_t cpu) {
    if (into_ != nullptr && now - lastProbe_ > into_->inputNs) {
      into_->inputNs = now - lastProbe_;
      into_->inputCpuNs = cpu - lastProbeCpu_;
    }
  }

  QElapsedTimer clock_;
  QTimer tick_;
  int probeFd_ = -1;
  QSocketNotifier* probe_ = nullptr;
  std::int64_t lastProbe_ = 0, lastProbeCpu_ = 0;
  Longest* into_ = nullptr;
  std::int64_t lastTick_ = 0, blockedAt_ = -1, turnStart_ = -1, awakeAt_ = -1;
  std::size_t blockDepth_ = 0;  // how deep in events the loop that slept last runs
  std::vector<Frame> frames_;
  std::vector<Handled> sinceTick_;  // the events of more than 0.1 ms since the last tick
};

// Wall seconds of one quarnel-cli run (negative when it failed).
double TimeCli(const std::string& cli, int trash, std::uint64_t seed, const std::string& out) {
  const std::string command = "'" + cli + "' generate --trash " + std::to_string(trash) +
                              " --seed " + std::to_string(seed) + " --out '" + out +
                              "' >/dev/null 2>&1";
  QElapsedTimer timer;
  timer.start();
  const int status = std::system(command.c_str());
  const double seconds = timer.nsecsElapsed() / 1e9;
  return (status == 0) ? seconds : -1;
}

struct Press {
  // savedS: the gauge at 100 (the report saved), as the window's thread learns it.
  double boxS = -1, savedS = -1, cliS = -1, inViewS = -1, figuresS = -1;
  Longest run, map;
};

// One press of the button in form, with `seed` typed: until the box, then until the map and
// its figures are shown and the picture drawn.
Press MeasurePress(TimedApplication& app, quarnel::TForm1& form,
                   std::uint64_t seed) {
  Press press;
  form.findChild<quarnel::SeedPanel*>()->SeedField()->setText(QString::number(seed));
  QEventLoop loop;
  QElapsedTimer clock;
  qint64 boxAt = -1, savedAt = -1, inViewAt = -1, doneAt = -1;
  // Once the box was shown and the figures are in: the picture is given time to be drawn.
  const auto quitWhenDrawn = [&] {
    if (boxAt >= 0 && doneAt >= 0) QTimer::singleShot(300, &loop, &QEventLoop::quit);
  };
  QTimer boxes;  // the box is closed as soon as it is shown
  QObject::connect(&boxes, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    if (boxAt < 0) {
      boxAt = clock.nsecsElapsed();
      app.Into(&press.map, "map");
      quitWhenDrawn();
    }
    box->accept();
  });
  const QMetaObject::Connection saved =
      QObject::connect(form.Form().Gauge1(), &QProgressBar::valueChanged, &app, [&](int value) {
        if (value == 100 && savedAt < 0) savedAt = clock.nsecsElapsed();
      });
  const QMetaObject::Connection shown = QObject::connect(
      form.MapSide(), &quarnel::MapPanel::MapShown, &app, [&] { inViewAt = clock.nsecsElapsed(); });
  const QMetaObject::Connection done =
      QObject::connect(form.MapSide(), &quarnel::MapPanel::RequestDone, &app, [&] {
        if (doneAt >= 0) return;
        doneAt = clock.nsecsElapsed();
        quitWhenDrawn();
      });
  boxes.start(1);
  app.Into(&press.run, "run");
  clock.start();
  QTimer::singleShot(0, [&] { form.Form().Button2()->click(); });
  loop.exec();
  QObject::disconnect(saved);
  QObject::disconnect(shown);
  QObject::disconnect(done);
  app.Into(nullptr, "between");
  press.boxS = boxAt / 1e9;
  press.savedS = savedAt / 1e9;
  // Before the box (negative) when the map came first, as small maps do.
  press.inViewS = inViewAt < 0 ? -1 : (inViewAt - boxAt) / 1e9;
  press.figuresS = (doneAt - boxAt) / 1e9;
  return press;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// "median (lowest–highest)" of values, each times scale, with `digits` decimals.
std::string Spread(const std::vector<double>& values, double scale, int digits) {
  if (values.empty()) return "-";
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  char text[96];
  std::snprintf(text, sizeof text, "%.*f (%.*f-%.*f)", digits, Median(values) * scale, digits,
                *low * scale, digits, *high * scale);
  return text;
}

// everyPress: what the longest gap after the box held is listed for every press, not only
// for the worst.
void PrintPresses(const std::vector<Press>& presses, bool everyPress) {
  std::printf("%5s %7s %8s %7s %7s %7s %9s | %8s %9s %6s | %8s %9s %6s | %8s %8s | "
              "%9s %6s %9s %6s\n",
              "press", "box s", "saved s", "cli s", "box/cli", "map s", "figures s", "run gap",
              "run event", "(cpu)", "map gap", "map event", "(cpu)", "run turn", "map turn",
              "run input", "(cpu)", "map input", "(cpu)");
  std::vector<double> box, afterSave, cli, ratio, inView, figures, gaps[2], events[2], cpus[2],
      turns[2], inputs[2];
  for (std::size_t i = 0; i < presses.size(); ++i) {
    const Press& p = presses[i];
    std::printf(
        "%5zu %7.2f %8.2f %7.2f %7.2f %7.2f %9.2f | %8.1f %9.1f %6.1f | %8.1f %9.1f %6.1f | "
        "%8.1f %8.1f | %9.1f %6.1f %9.1f %6.1f\n",
        i + 1, p.boxS, p.savedS, p.cliS, p.boxS / p.cliS, p.inViewS, p.figuresS,
        p.run.gapNs / 1e6, p.run.eventNs / 1e6, p.run.eventCpuNs / 1e6, p.map.gapNs / 1e6,
        p.map.eventNs / 1e6, p.map.eventCpuNs / 1e6, p.run.turnNs / 1e6, p.map.turnNs / 1e6,
        p.run.inputNs / 1e6, p.run.inputCpuNs / 1e6, p.map.inputNs / 1e6,
        p.map.inputCpuNs / 1e6);
    box.push_back(p.boxS);
    afterSave.push_back(p.boxS - p.savedS);
    cli.push_back(p.cliS);
    if (p.cliS > 0) ratio.push_back(p.boxS / p.cliS);
    inView.push_back(p.inViewS);
    figures.push_back(p.figuresS);
    int phase = 0;
    for (const Longest* longest : {&p.run, &p.map}) {
      gaps[phase].push_back(longest->gapNs);
      turns[phase].push_back(longest->turnNs);
      inputs[phase].push_back(longest->inputNs);
      events[phase].push_back(longest->eventNs);
      cpus[phase++].push_back(longest->eventCpuNs);
    }
  }
  const auto printHeld = [](const char* when, std::size_t press, const Longest& longest) {
    std::printf("the longest gap %s (press %zu, %.1f ms) held:%s\n", when, press,
                longest.gapNs / 1e6, longest.inGap.empty() ? " no event over 0.1 ms" : "");
    for (const std::string& line : longest.inGap) std::printf("    %s\n", line.c_str());
  };
  for (const bool map : {false, true}) {
    const auto worst = std::max_element(presses.begin(), presses.end(), [map](auto& a, auto& b) {
      return (map ? a.map : a.run).gapNs < (map ? b.map : b.run).gapNs;
    });
    printHeld(map ? "after the box" : "during the run",
              static_cast<std::size_t>(worst - presses.begin()) + 1, map ? worst->map : worst->run);
  }
  if (everyPress) {
    for (std::size_t i = 0; i < presses.size(); ++i) printHeld("after the box", i + 1, presses[i].map);
  }
  std::printf("\nmedian (range) of %zu presses:\n", presses.size());
  std::printf("  press to box %s s; quarnel-cli generate at the same values %s s; "
              "window / cli, press by press, %s\n",
              Spread(box, 1, 2).c_str(), Spread(cli, 1, 2).c_str(), Spread(ratio, 1, 2).c_str());
  std::printf("  from the report saved (the gauge at 100) to the box %s ms\n",
              Spread(afterSave, 1e3, 1).c_str());
  std::printf("  after the box: map in view %s s, its figures %s s\n", Spread(inView, 1, 2).c_str(),
              Spread(figures, 1, 2).c_str());
  std::printf("  longest gap between two turns of the event loop: during the run %s ms, "
              "from the box to the map drawn %s ms\n",
              Spread(gaps[0], 1e-6, 1).c_str(), Spread(gaps[1], 1e-6, 1).c_str());
  std::printf("  longest turn of the event loop (its own work, from the first event it handed "
              "over to its sleep): during the run %s ms, from the box to the map drawn %s ms\n",
              Spread(turns[0], 1e-6, 1).c_str(), Spread(turns[1], 1e-6, 1).c_str());
  std::printf("  longest wait of input (the 1 ms probe read as input is): during the run %s ms, "
              "from the box to the map drawn %s ms\n",
              Spread(inputs[0], 1e-6, 1).c_str(), Spread(inputs[1], 1e-6, 1).c_str());
  std::printf("  longest event on the window's thread, wall (its processor time): during the "
              "run %s ms (%s), after the box %s ms (%s)\n",
              Spread(events[0], 1e-6, 1).c_str(), Spread(cpus[0], 1e-6, 1).c_str(),
              Spread(events[1], 1e-6, 1).c_str(), Spread(cpus[1], 1e-6, 1).c_str());
}

void PrintSlowEvents(const TimedApplication& app) {
  std::printf("\nevents on the window's thread over %.0f ms (their own time): %s\n",
              app.slowNs / 1e6, app.slow.empty() ? "none" : "");
  for (const SlowEvent& e : app.slow) {
    std::printf("  %-8s %6.1f ms (processor %5.1f ms)  %s, event type %d\n", e.phase.c_str(),
                e.selfNs / 1e6, e.selfCpuNs / 1e6, e.receiver.c_str(), e.type);
  }
}

// Notes when the window it watches is hidden.
class HideWatch : public QObject {
 public:
  explicit HideWatch(QElapsedTimer& clock) : clock_(clock) {}
  qint64 hiddenAt = -1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide && hiddenAt < 0) hiddenAt = clock_.nsecsElapsed();
    return QObject::eventFilter(watched, event);
  }

 private:
  QElapsedTimer& clock_;
};

// Closing at moments of a run: after some time, or when the gauge reaches a value. The
// window leaves the screen first; the close returns once the run has stopped and the
// window's state is saved.
void MeasureCloses(const Folder& folder, int trash) {
  const struct {
    const char* when;
    int afterMs, atGauge;
  } moments[] = {{"0.2 s in", 200, -1},
                 {"0.6 s in (clusters)", 600, -1},
                 {"gauge 26 (shuffled)", -1, 26},
                 {"gauge 54 (players)", -1, 54},
                 {"gauge 80 (blocks done)", -1, 80}};
  qint64 slowestHidden = 0, slowestReturned = 0;
  std::printf("\n");
  for (const auto& moment : moments) {
    std::filesystem::remove(folder.path / "Kesmor1.rep");
    quarnel::TForm1 form(folder.Slash());
    form.show();
    form.Form().SpinEdit(7)->setValue(trash);
    QEventLoop loop;
    QElapsedTimer clock;
    HideWatch watch(clock);
    form.installEventFilter(&watch);
    qint64 returnedAt = -1;
    const auto closeNow = [&] {
      if (clock.isValid()) return;
      clock.start();
      form.close();
      returnedAt = clock.nsecsElapsed();
      QTimer::singleShot(0, &loop, &QEventLoop::quit);
    };
    if (moment.atGauge > 0) {
      QObject::connect(form.Form().Gauge1(), &QProgressBar::valueChanged, &loop, [&](int value) {
        if (value == moment.atGauge) closeNow();
      });
    } else {
      QTimer::singleShot(moment.afterMs, &loop, closeNow);
    }
    QObject::connect(&form, &quarnel::TForm1::RunEnded, &loop, &QEventLoop::quit);
    QTimer boxes;  // a run that ends before the moment (a small one) shows its box
    QObject::connect(&boxes, &QTimer::timeout, [] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
    });
    boxes.start(1);
    QTimer::singleShot(0, &loop, [&] { form.Form().Button2()->click(); });
    loop.exec();
    const bool written = std::filesystem::exists(folder.path / "Kesmor1.rep");
    std::printf("closed at %-24s: hidden after %.1f ms, close returned after %.1f ms, report %s\n",
                moment.when, watch.hiddenAt / 1e6, returnedAt / 1e6,
                written ? "WRITTEN" : "not written");
    slowestHidden = std::max(slowestHidden, watch.hiddenAt);
    slowestReturned = std::max(slowestReturned, returnedAt);
  }
  std::printf("slowest close: hidden after %.1f ms, returned after %.1f ms\n", slowestHidden / 1e6,
              slowestReturned / 1e6);
}

// Lets the window's start-up events go by.
void Settle() {
  QEventLoop settle;
  QTimer::singleShot(500, &settle, &QEventLoop::quit);
  settle.exec();
}

// Headless (QT_QPA_PLATFORM unset or "offscreen"), the window is measured on a screen of the
// size it is laid out for, as its tests see it: 1280 × 800, or --screen WxH. The offscreen
// platform's own screen is 800 × 600, where the window does not fit and grows at its first
// run. The screen is described in `file`, which must last until the application is made.
void UseHeadlessScreen(int argc, char** argv, const std::filesystem::path& file) {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (!platform.isEmpty() && platform != "offscreen") return;
  int width = 1280, height = 800;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--screen") std::sscanf(argv[i + 1], "%dx%d", &width, &height);
  }
  std::FILE* out = std::fopen(file.c_str(), "w");
  if (out == nullptr) return;
  std::fprintf(out,
               "{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": %d, "
               "\"height\": %d, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n",
               width, height);
  std::fclose(out);
  qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + file.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path screen = std::filesystem::temp_directory_path() /
                                       ("quarnel-pause-screen-" + std::to_string(getpid()) + ".json");
  UseHeadlessScreen(argc, argv, screen);
  static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& m) {
    if (!m.contains(QLatin1String("propagateSizeHints"))) previous(type, context, m);
  });
  TimedApplication app(argc, argv);
  std::filesystem::remove(screen);
  int trash = 83333 - 11, runs = 5;
  bool everyPress = false, reopen = false;
  std::string cli =
      (std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()).parent_path() /
       "quarnel-cli")
          .string();
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--held") everyPress = true;
    if (option == "--reopen") reopen = true;
    if (i + 1 == argc) break;
    if (option == "--trash") trash = std::atoi(argv[++i]);
    if (option == "--runs") runs = std::max(0, std::atoi(argv[++i]));
    if (option == "--cli") cli = argv[++i];
    if (option == "--screen") ++i;  // taken before the application was made
    if (option == "--slow") app.slowNs = static_cast<std::int64_t>(std::atof(argv[++i]) * 1e6);
  }
  const Folder folder;
  // The window's own state (its size, the last report) in the folder, not the user's.
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((folder.path / "config").string()));
  std::printf("%d presses of %lld planets (Trash %d per race) in one window, each followed by "
              "%s at the same values and seed\n",
              runs, 12LL * (11 + trash), trash, cli.c_str());

  std::vector<Press> presses;
  if (reopen) {
    // A window that makes a map and closes: its state names the report it wrote.
    quarnel::TForm1 before(folder.Slash());
    before.show();
    before.Form().SpinEdit(7)->setValue(trash);
    Settle();
    MeasurePress(app, before, kFirstSeed - 1);
    app.Into(nullptr, "closing");
    before.close();
  }
  {
    quarnel::TForm1 form(folder.Slash());
    form.show();
    form.Form().SpinEdit(7)->setValue(trash);
    // The window's first paint is the start-up's (and its map the reopened one), not the first
    // press's.
    Settle();
    if (reopen) {
      QElapsedTimer waited;
      waited.start();
      while (form.MapSide()->Busy() && waited.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
      }
      if (form.MapSide()->Busy() || form.MapSide()->View()->CurrentMap() == nullptr) {
        std::fprintf(stderr, "the last report was not reopened\n");
        return 1;
      }
      Settle();
    }
    const QSize screen = QGuiApplication::primaryScreen()->size();
    std::printf("the window %dx%d on a screen of %dx%d\n\n", form.width(), form.height(),
                screen.width(), screen.height());
    for (int i = 0; i < runs; ++i) {
      Press press = MeasurePress(app, form, kFirstSeed + i);
      press.cliS = TimeCli(cli, trash, kFirstSeed + i, (folder.path / "cli.rep").string());
      presses.push_back(press);
    }
    app.Into(nullptr, "closing");
  }
  if (!presses.empty()) PrintPresses(presses, everyPress);
  PrintSlowEvents(app);
  MeasureCloses(folder, trash);
  return 0;
}
