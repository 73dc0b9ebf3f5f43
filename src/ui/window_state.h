// What the window keeps between starts in a state file of its own, in the user's
// configuration folder and never in the settings file: its geometry, the splitters and the
// choices of its panels, the folder of the last file dialog, the last report written.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.h"
#include "ui/value_file.h"

namespace quarnel {

// The state file's path: "window.conf" in the user's settings folder (UserSettingsFolder);
// empty when the system knows no such folder (nothing is then kept).
std::string WindowStatePath();

class WindowState {
 public:
  // The state at path (empty: none is kept), read at once through files.
  WindowState(std::string path, FileSystem& files);

  // A value by key ("window/geometry", "panel/…"; choose a prefix of your own), nullopt when
  // none is kept. Set values are written by Save.
  std::optional<QString> Text(std::string_view key) const;
  void SetText(std::string_view key, const QString& value);
  // Bytes (a saveGeometry or saveState), kept as Base64; empty when none is kept.
  QByteArray Bytes(std::string_view key) const;
  void SetBytes(std::string_view key, const QByteArray& value);

  // Keeps the state of a control between starts, by its object name (which must be set and
  // unique in the window): a splitter's sizes, a check box's or checkable button's check, a
  // combo box's current text, a spin box's value. Its kept state, if any, is restored now;
  // Save takes its state as it is then.
  void Keep(QWidget* control);

  // Writes every value, and the state of every kept control, to the state file. A failure
  // is not the user's concern beyond a line on standard error: the window closes all the
  // same, and the next start uses what the file held.
  void Save();

 private:
  void Restore(QWidget* control) const;
  void Take(const QWidget* control);

  ValueFile values_;
  bool kept_;  // a path was given
  std::vector<QPointer<QWidget>> controls_;  // a control gone meanwhile is skipped
};

}  // namespace quarnel
