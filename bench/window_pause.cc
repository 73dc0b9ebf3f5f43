// The window during runs at the planet limit, headless: the longest pause of its event loop
// between two turns while a run goes on and its map is made and shown in the map panel, and
// how long closing the window takes at moments of a run (the run is dropped, the close
// returns when its worker has stopped).
//
//   quarnel_window_pause [--trash N]    (default: the planet limit, 83322 Trash per race)

#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ui/main_window.h"
#include "ui/map_panel.h"

namespace {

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

// Closes every message box as soon as it is shown.
void CloseBoxes() {
  if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& m) {
    if (!m.contains(QLatin1String("propagateSizeHints"))) previous(type, context, m);
  });
  QApplication app(argc, argv);
  int trash = 83333 - 11;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--trash") trash = std::atoi(argv[++i]);
  }
  const Folder folder;

  // One whole run: every turn of the event loop measured by a timer of no interval.
  {
    quarnel::TForm1 form(folder.Slash());
    form.show();
    form.Form().SpinEdit(7)->setValue(trash);
    QElapsedTimer clock, run;
    qint64 last = 0, longest = 0, turns = 0, lineShownAt = -1, boxAt = -1;
    // The longest pause before the confirmation box was shown and after it.
    qint64 longestBeforeBox = 0, longestAfterBox = 0;
    int longestAtGauge = -1;  // the gauge when the longest pause ended
    QString line;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      if (now - last > longest) {
        longest = now - last;
        longestAtGauge = form.Form().Gauge1()->value();
      }
      qint64& phase = boxAt < 0 ? longestBeforeBox : longestAfterBox;
      phase = std::max(phase, now - last);
      last = now;
      if (boxAt < 0 && qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxAt = run.elapsed();
      }
      ++turns;
      const auto* placed = form.findChild<QLabel*>("PlanetsPlaced");
      if (lineShownAt < 0 && placed != nullptr && placed->isVisible()) {
        lineShownAt = run.elapsed();
        line = placed->text();
      }
      CloseBoxes();
    });
    // The run has ended when its box was closed; its map is then made off the window's
    // thread and shown.
    qint64 endedAt = -1, shownAt = -1, inViewAt = -1;
    QObject::connect(form.MapSide(), &quarnel::MapPanel::MapShown,
                     [&] { inViewAt = run.elapsed(); });
    QObject::connect(&form, &quarnel::TForm1::RunEnded, [&] { endedAt = run.elapsed(); });
    QObject::connect(form.MapSide(), &quarnel::MapPanel::RequestDone, [&] {
      shownAt = run.elapsed();
      QTimer::singleShot(100, &app, &QApplication::quit);  // and painted
    });
    clock.start();
    run.start();
    turn.start(0);
    QTimer::singleShot(0, [&] { form.Form().Button2()->click(); });
    app.exec();
    std::printf(
        "run of %lld planets: %.1f s, %lld turns of the event loop, longest pause %.1f ms "
        "(ending at gauge %d)\n",
        12LL * (11 + trash), run.elapsed() / 1000.0, turns, longest / 1e6, longestAtGauge);
    std::printf("planets line first shown after %.1f s: %s\n", lineShownAt / 1000.0,
                line.toStdString().c_str());
    std::printf("press to box %.2f s; run ended after %.1f s, its map in view %.2f s after the "
                "box, its figures shown %.2f s after the box\n",
                boxAt / 1000.0, endedAt / 1000.0, (inViewAt - boxAt) / 1000.0,
                (shownAt - boxAt) / 1000.0);
    std::printf("longest pause before the box %.1f ms, from the box to the map painted %.1f ms\n",
                longestBeforeBox / 1e6, longestAfterBox / 1e6);
  }

  // Closing at moments of a run: after some time, or when the gauge reaches a value.
  const struct {
    const char* when;
    int afterMs, atGauge;
  } moments[] = {{"0.2 s in", 200, -1},
                 {"3 s in (clusters)", 3000, -1},
                 {"gauge 26 (shuffled)", -1, 26},
                 {"gauge 54 (players)", -1, 54},
                 {"gauge 80 (blocks done)", -1, 80}};
  qint64 slowest = 0;
  for (const auto& moment : moments) {
    std::filesystem::remove(folder.path / "Kesmor1.rep");
    quarnel::TForm1 form(folder.Slash());
    form.show();
    form.Form().SpinEdit(7)->setValue(trash);
    qint64 closeNs = -1;
    const auto closeNow = [&] {
      if (closeNs >= 0) return;
      QElapsedTimer timer;
      timer.start();
      form.close();
      closeNs = timer.nsecsElapsed();
      QTimer::singleShot(0, &app, &QApplication::quit);
    };
    if (moment.atGauge > 0) {
      QObject::connect(form.Form().Gauge1(), &QProgressBar::valueChanged, [&](int value) {
        if (value == moment.atGauge) closeNow();
      });
    } else {
      QTimer::singleShot(moment.afterMs, closeNow);
    }
    QObject::connect(&form, &quarnel::TForm1::RunEnded, &app, &QApplication::quit);
    QTimer::singleShot(0, [&] { form.Form().Button2()->click(); });
    app.exec();
    const bool written = std::filesystem::exists(folder.path / "Kesmor1.rep");
    std::printf("closed at %-24s: close took %.1f ms, report %s\n", moment.when, closeNs / 1e6,
                written ? "WRITTEN" : "not written");
    slowest = std::max(slowest, closeNs);
  }
  std::printf("slowest close: %.1f ms\n", slowest / 1e6);
  return 0;
}
