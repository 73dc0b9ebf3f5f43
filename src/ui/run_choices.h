// How a press of the button makes its map: mirrored clusters, and how many
// maps it makes to keep the fairest. Neither is a setting: the settings file knows nothing
// of them.
#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QSpinBox;

namespace quarnel {

class RunChoices : public QWidget {
  Q_OBJECT

 public:
  // The most tries one press may make.
  static constexpr int kMaxTries = 1000;

  explicit RunChoices(QWidget* parent = nullptr);

  // "Одинаковые кластеры": every race's cluster a turned copy of Race001's.
  bool Mirror() const;
  void SetMirror(bool mirror);
  // "Попыток:", 1 (one map, as without it) to kMaxTries.
  int Tries() const;
  void SetTries(int tries);

  // The two controls, for the window's focus order.
  QCheckBox* MirrorBox() const { return mirror_; }
  QSpinBox* TriesField() const { return tries_; }

 private:
  QCheckBox* mirror_;
  QLabel* triesLabel_;
  QSpinBox* tries_;
};

}  // namespace quarnel
