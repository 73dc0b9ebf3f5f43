// What the last run used, as a list in the window: each value as read back from the settings
// file, those that came from a fallback of an unreadable field text marked. The values stand
// side by side in rows, the list as high as they need.
#pragma once

#include <QWidget>

#include "run/used_values.h"

class QLabel;
class QListWidget;

namespace quarnel {

class UsedValuesView : public QWidget {
  Q_OBJECT

 public:
  explicit UsedValuesView(QWidget* parent = nullptr);

  // One line per value (UsedValueText); a fallback in bold, with a warning sign and a
  // tooltip. Empty: "Запуска ещё не было".
  void Show(const UsedValues& used);

  QListWidget* List() const { return list_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The list as high as its values take at its width.
  void FitHeight();

  QLabel* title_;
  QListWidget* list_;
};

}  // namespace quarnel
