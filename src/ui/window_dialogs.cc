#include "ui/window_dialogs.h"

#include <QMessageBox>
#include <QWidget>

namespace quarnel {
namespace {

class Desktop final : public WindowDialogs {
 public:
  void ShowError(QWidget* parent, const ErrorBoxText& box) override { ShowErrorBox(parent, box); }
  void ShowMessage(QWidget* parent, const QString& text) override {
    QMessageBox::information(parent, parent ? parent->window()->windowTitle() : QString(), text);
  }
  void ShowAbout(QWidget* parent, const QString& title, const QString& text) override {
    QMessageBox::about(parent, title, text);
  }
};

}  // namespace

WindowDialogs& DesktopWindowDialogs() {
  static Desktop dialogs;
  return dialogs;
}

}  // namespace quarnel
