// The seed of a run, on a row below the form: the seed to use, typed or left blank, and the
// seed the last map was made from, to select and copy.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;

namespace quarnel {

class SeedPanel : public QWidget {
  Q_OBJECT

 public:
  explicit SeedPanel(QWidget* parent = nullptr);

  // The seed field's text as typed (blank: a fresh seed for each run).
  QString SeedText() const;
  // Shows the seed the last map was made from.
  void ShowSeedUsed(std::uint64_t seed);

  // The two fields, for the window's focus order.
  QLineEdit* SeedField() const { return seedField_; }
  QLineEdit* SeedUsedField() const { return seedUsedField_; }

 private:
  QLabel* seedLabel_;
  QLineEdit* seedField_;
  QLabel* seedUsedLabel_;
  QLineEdit* seedUsedField_;
};

}  // namespace quarnel
