/*
 * Puts the window's boxes behind the WindowDialogs interface and implements them with Qt's modal
 * message and input boxes. The implementation holds no state, so one shared object serves all
 * callers; control returns to them only once the user has closed the box.
 */
#include "ui/window_dialogs.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QWidget>

namespace quarnel {
namespace {

class Desktop final : public WindowDialogs {
 public:
  void ShowError(QWidget* parent, const ErrorBoxText& box) override { ShowErrorBox(parent, box); }
  void ShowMessage(QWidget* parent, const QString& text) override {
    // The caption is that of the top-level window around the parent, which may itself be a panel
    // deep inside; without a parent the title is empty.
    QMessageBox::information(parent, parent ? parent->window()->windowTitle() : QString(), text);
  }
  void ShowAbout(QWidget* parent, const QString& title, const QString& text) override {
    QMessageBox::about(parent, title, text);
  }
  // The ok flag tells a cancelled box from one accepted with nothing typed: the first gives
  // nullopt, the second an empty string. Testing the text alone would confuse them.
  std::optional<QString> AskText(QWidget* parent, const QString& label) override {
    bool ok = false;
    const QString text = QInputDialog::getText(
        parent, parent ? parent->window()->windowTitle() : QString(), label, QLineEdit::Normal,
        QString(), &ok);
    if (!ok) return std::nullopt;
    return text;
  }
};

}  // namespace

// A default instead of a pure virtual, so an implementation that never asks for text need not
// override it; its callers see a cancel.
std::optional<QString> WindowDialogs::AskText(QWidget*, const QString&) { return std::nullopt; }

WindowDialogs& DesktopWindowDialogs() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static Desktop dialogs;
  return dialogs;
}

}  // namespace quarnel
