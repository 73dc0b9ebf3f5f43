// The tries of the last press that made several maps: each try's seed and balance score in a
// sortable table, the try whose report was written marked; choosing a try asks for its map,
// and a button for its report instead.
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "ui/fairest_tries.h"

class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

namespace quarnel {

class TriesView : public QWidget {
  Q_OBJECT

 public:
  // Columns of the table.
  enum Column { kTry, kSeed, kScore, kWritten, kColumns };

  explicit TriesView(QWidget* parent = nullptr);

  // The tries of a press, `written` the number of the try whose report was written; shows the
  // view. An empty list hides it.
  void Show(const std::vector<TryScore>& tries, int written);
  // Marks try `written` as the one whose report now stands.
  void MarkWritten(int written);
  // While a report is being written, the button is disabled.
  void SetWriting(bool writing);

  QTableView* Table() const { return table_; }
  QPushButton* WriteButton() const { return write_; }
  // The try of the table's row in its current order (sorted as the user chose).
  int TryAtRow(int row) const;

 signals:
  // The user chose a try in the table.
  void TryChosen(int tryNumber, std::uint64_t seed);
  // The button: write the chosen try's report instead.
  void WriteRequested(int tryNumber, std::uint64_t seed);

 private:
  // The chosen try's row in the model, -1 for none.
  int ChosenModelRow() const;

  QLabel* title_;
  QTableView* table_;
  QStandardItemModel* model_;
  QSortFilterProxyModel* sorted_;
  QPushButton* write_;
  bool writing_ = false;
};

}  // namespace quarnel
