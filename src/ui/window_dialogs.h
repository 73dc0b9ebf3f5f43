// The window's own boxes (its error boxes, the run's confirmation, About): the real ones are
// modal message boxes; tests put in their own, which note what they were asked to show.
#pragma once

#include <QString>
#include <optional>

#include "ui/error_text.h"

class QWidget;

namespace quarnel {

class WindowDialogs {
 public:
  virtual ~WindowDialogs() = default;
  // An error box with an OK button.
  virtual void ShowError(QWidget* parent, const ErrorBoxText& box) = 0;
  // A message box with an OK button (the run's confirmation).
  virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
  // The About box: a title and a text of several lines.
  virtual void ShowAbout(QWidget* parent, const QString& title, const QString& text) = 0;
  // A line of text asked for with `label` (a name for the values to keep), nullopt when the
  // user cancels; this base asks nothing and cancels.
  virtual std::optional<QString> AskText(QWidget* parent, const QString& label);
};

// The message boxes of the desktop, titled with the window's caption.
WindowDialogs& DesktopWindowDialogs();

}  // namespace quarnel
