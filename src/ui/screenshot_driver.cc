// Helper of scripts/screenshot.sh, preloaded (LD_PRELOAD) into the window program: once the
// window is up it types a fixed seed, presses Button2 as a user would, answers the run's
// message box, and when the map panel shows the run's map writes "ready" on stderr; the script
// then photographs the screen. The program itself carries no such hook.
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

// The seed of the picture's map, so that every picture shows the same map.
constexpr const char* kSeed = "20240611";
// Gives up when the map has not been shown by then.
constexpr int kTimeoutMs = 60000;

bool ready = false;

// With QUARNEL_SCREENSHOT_EDIT set, the picture shows the edit mode: once the map is shown
// the helper turns the edit mode on and selects the planets in a box from the view's corner,
// where no planet is, to its centre.
bool EditPicture() { return qEnvironmentVariableIsSet("QUARNEL_SCREENSHOT_EDIT"); }

void Drag(QWidget* view, QPointF from, QPointF to) {
  auto send = [view](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, view->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

QWidget* MapViewOf(QWidget* form) {
  for (QWidget* w : form->findChildren<QWidget*>()) {
    if (QLatin1String(w->metaObject()->className()) == QLatin1String("quarnel::MapView")) return w;
  }
  return nullptr;
}

// With QUARNEL_SCREENSHOT_ZOOM=N the picture shows the map zoomed in around the view's centre
// (the central pair of clusters), N presses of "+" as a user would.
int ZoomPresses() { return qEnvironmentVariableIntValue("QUARNEL_SCREENSHOT_ZOOM"); }

void Zoom(QWidget* form) {
  QWidget* view = MapViewOf(form);
  if (view == nullptr) return;
  for (int i = 0; i < ZoomPresses(); ++i) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"));
    QApplication::sendEvent(view, &press);
  }
  // The pointer over the centre, so that its map coordinates show.
  const QPointF centre(view->width() / 2.0, view->height() / 2.0);
  QMouseEvent move(QEvent::MouseMove, centre, view->mapToGlobal(centre), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view, &move);
}

// Turns the edit mode on, then selects a box of planets; true when that is done.
bool DriveEdit(QWidget* form, QLabel* status) {
  static bool toggled = false;
  auto* toggle = form->findChild<QPushButton*>(QStringLiteral("EditToggle"));
  if (toggle == nullptr) return true;
  if (!toggled) {
    toggled = true;
    toggle->click();
    return false;
  }
  if (!status->text().startsWith(QString::fromUtf8("Правка"))) return false;
  QWidget* view = MapViewOf(form);
  if (view == nullptr) return true;
  Drag(view, QPointF(3, 3), QPointF(view->width() / 2.0, view->height() / 2.0));
  return true;
}

QWidget* Form() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QLatin1String("Form1") && w->isVisible()) return w;
  }
  return nullptr;
}

void Poll() {
  static bool pressed = false, answered = false;
  if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
    if (!box->isVisible()) return;
    std::fprintf(stderr, "box: %s\n", box->text().toUtf8().constData());
    answered = pressed;
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
      ok->click();
    } else {
      box->reject();
    }
    return;
  }
  QWidget* form = Form();
  if (form == nullptr || ready) return;
  auto* button = form->findChild<QPushButton*>(QStringLiteral("Button2"));
  if (button == nullptr || !button->isEnabled()) return;
  if (!pressed) {
    pressed = true;
    if (auto* seed = form->findChild<QLineEdit*>(QStringLiteral("SeedField"))) {
      seed->setText(QString::fromLatin1(kSeed));
    }
    // Pressed from an event of its own, so that this timer goes on answering boxes.
    QTimer::singleShot(0, button, &QPushButton::click);
    return;
  }
  auto* status = form->findChild<QLabel*>(QStringLiteral("MapStatus"));
  static bool shown = false;
  if (answered && status != nullptr &&
      status->text().startsWith(QString::fromUtf8("Последний запуск"))) {
    shown = true;
  }
  if (shown && status != nullptr && (!EditPicture() || DriveEdit(form, status))) {
    ready = true;
    if (ZoomPresses() > 0) Zoom(form);
    // With QUARNEL_SCREENSHOT_SMALLEST set, the window at the smallest size it allows.
    if (qEnvironmentVariableIsSet("QUARNEL_SCREENSHOT_SMALLEST")) form->resize(form->minimumSize());
    // A moment for the last repaint before the picture is taken.
    QTimer::singleShot(500, [] {
      std::fprintf(stderr, "ready\n");
      std::fflush(stderr);
    });
  }
}

void StartDriving() {
  auto* timer = new QTimer(QCoreApplication::instance());
  QObject::connect(timer, &QTimer::timeout, &Poll);
  timer->start(20);
  QTimer::singleShot(kTimeoutMs, QCoreApplication::instance(), [] {
    if (ready) return;
    std::fprintf(stderr, "driver: the map was not shown in time\n");
    QCoreApplication::exit(3);
  });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartDriving)
