// What the last run used, as a list in the window: each value as read back from the settings
// file, those that came from a fallback of an unreadable field text marked. The values stand
// side by side in rows, the list as high as they need.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "run/used_values.h"

class QHBoxLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;

namespace quarnel {

class UsedValuesView : public QWidget {
  Q_OBJECT

 public:
  explicit UsedValuesView(QWidget* parent = nullptr);

  // One line per value (UsedValueText); a fallback in bold, with a warning sign and a
  // tooltip. Empty: "Запуска ещё не было". Then a line for each of `warnings` (UTF-8), what
  // the run made, such as why its map is empty, in bold with a warning sign.
  void Show(const UsedValues& used, const std::vector<std::string>& warnings = {});
  // Puts a control of the window's on the title's row, at its right end.
  void AddToTitleRow(QWidget* control);

  QListWidget* List() const { return list_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // In bold, with a warning sign.
  void MarkWarning(QListWidgetItem* item) const;
  // The list as high as its values take at its width.
  void FitHeight();

  QLabel* title_;
  QHBoxLayout* titleRow_ = nullptr;
  QListWidget* list_;
};

}  // namespace quarnel
