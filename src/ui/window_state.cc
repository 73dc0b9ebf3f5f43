/*
 * Carries window state from one start to the next through a ValueFile. The constructor loads the
 * file, Keep registers a control and at once puts its kept state back, and Save reads the
 * registered controls again before writing. Restore and Take mirror each other: both pick the form
 * of the value by the control's type under the same key, so a new kind of control needs a branch
 * in both.
 */
#include "ui/window_state.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPointer>
#include <QSpinBox>
#include <QSplitter>
#include <QWidget>
#include <cstdio>
#include <exception>
#include <utility>

#include "ui/user_folders.h"

namespace quarnel {
namespace {

// The prefix keeps control names apart from the keys that callers choose: a control named "zoom"
// is kept as "control/zoom".
std::string ControlKey(const QWidget* control) {
  return "control/" + control->objectName().toStdString();
}

}  // namespace

std::string WindowStatePath() {
  const std::string folder = UserSettingsFolder();
  // An empty folder has to stay empty: "window.conf" on its own would be a path in the working
  // folder.
  return folder.empty() ? std::string() : folder + "window.conf";
}

// The path is copied into values_ and not moved, because kept_ still reads it afterwards. With an
// empty path nothing is loaded, but values can still be set and read while this object lives.
WindowState::WindowState(std::string path, FileSystem& files)
    : values_(path, files), kept_(!path.empty()) {
  if (kept_) values_.Load();
}

std::optional<QString> WindowState::Text(std::string_view key) const {
  const auto value = values_.Value(key);
  if (!value) return std::nullopt;
  return QString::fromStdString(*value);
}

void WindowState::SetText(std::string_view key, const QString& value) {
  values_.SetValue(key, value.toStdString());
}

QByteArray WindowState::Bytes(std::string_view key) const {
  const auto value = values_.Value(key);
  if (!value) return {};
  return QByteArray::fromBase64(QByteArray::fromStdString(*value));
}

// Base64 turns arbitrary bytes into plain characters, so they survive the trip through QString and
// the text file.
void WindowState::SetBytes(std::string_view key, const QByteArray& value) {
  values_.SetValue(key, value.toBase64().toStdString());
}

// The control must be ready before this call: a combo box filled and a spin box given its range,
// or the kept value cannot be applied as it was. Restoring can emit the control's change signals,
// so slots already connected will run.
void WindowState::Keep(QWidget* control) {
  // Controls without a name would all share the key "control/" and overwrite one another.
  if (control == nullptr || control->objectName().isEmpty()) return;
  controls_.push_back(control);
  Restore(control);
}

void WindowState::Restore(QWidget* control) const {
  const std::string key = ControlKey(control);
  const auto text = Text(key);
  if (!text) return;
  if (auto* splitter = qobject_cast<QSplitter*>(control)) {
    // Read again through Bytes, since a splitter's state is Base64 and not the plain text found
    // above.
    splitter->restoreState(Bytes(key));
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    // Only "1" checks the button; any other kept text unchecks it.
    if (button->isCheckable()) button->setChecked(*text == QLatin1String("1"));
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    // Looked up by text and not by index, so the choice survives a reordered list; a text no
    // longer offered leaves the current choice alone.
    const int index = combo->findText(*text);
    if (index >= 0) combo->setCurrentIndex(index);
  } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
    bool number = false;
    const int value = text->toInt(&number);
    // Text that is no number is ignored, and setValue itself brings a number outside the spin
    // box's range to the nearest limit.
    if (number) spin->setValue(value);
  }
}

void WindowState::Take(const QWidget* control) {
  const std::string key = ControlKey(control);
  if (const auto* splitter = qobject_cast<const QSplitter*>(control)) {
    SetBytes(key, splitter->saveState());
  } else if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
    if (button->isCheckable()) SetText(key, button->isChecked() ? "1" : "0");
  } else if (const auto* combo = qobject_cast<const QComboBox*>(control)) {
    SetText(key, combo->currentText());
  } else if (const auto* spin = qobject_cast<const QSpinBox*>(control)) {
    SetText(key, QString::number(spin->value()));
  }
}

void WindowState::Save() {
  if (!kept_) return;
  for (const QPointer<QWidget>& control : controls_) {
    // The pointer turns null when its control is destroyed. The value last held for it stays in
    // values_ and is written again, so a control that went early keeps its older state.
    if (control) Take(control);
  }
  // The exception ends here, so a failed write cannot stop the window from closing.
  try {
    values_.Save();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quarnel: the window's state was not kept: %s\n", e.what());
  }
}

}  // namespace quarnel
