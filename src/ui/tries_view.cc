/*
 * Lists the tries of a run in a sortable table and signals which one the user picks or wants
 * written. The rows live in a model, and a proxy sorts them for the table, so a row of the table
 * must be mapped back before the model is read. Each cell holds a text to show and a value under
 * kSortRole, which both the sorting and the signals use. The widget stays hidden until Show gets
 * at least one try.
 */
#include "ui/tries_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <limits>

#include "text/text.h"

namespace quarnel {
namespace {

// What a column sorts by: the number itself, not its text.
constexpr int kSortRole = Qt::UserRole + 1;

// Sorting by the text would put "10" before "9", hence the separate value. The item has no owner
// until it is added to a model.
QStandardItem* NumberItem(const QString& text, const QVariant& sortBy) {
  auto* item = new QStandardItem(text);
  item->setData(sortBy, kSortRole);
  item->setEditable(false);
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

}  // namespace

TriesView::TriesView(QWidget* parent) : QWidget(parent) {
  setObjectName("TriesView");
  setAccessibleName(QStringLiteral("Попытки последнего запуска"));
  title_ = new QLabel(QStringLiteral("Попытки последнего запуска:"), this);

  model_ = new QStandardItemModel(0, kColumns, this);
  model_->setHorizontalHeaderLabels({QStringLiteral("Попытка"), QStringLiteral("Зерно"),
                                     QStringLiteral("Оценка"), QStringLiteral("Отчёт")});
  sorted_ = new QSortFilterProxyModel(this);
  sorted_->setSourceModel(model_);
  sorted_->setSortRole(kSortRole);

  table_ = new QTableView(this);
  table_->setObjectName("TriesTable");
  table_->setAccessibleName(QStringLiteral("Попытки: зерно и оценка баланса каждой"));
  table_->setModel(sorted_);
  table_->setSortingEnabled(true);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  title_->setBuddy(table_);

  write_ = new QPushButton(QStringLiteral("Записать отчёт этой попытки"), this);
  write_->setObjectName("WriteTryButton");
  write_->setAccessibleName(QStringLiteral("Записать отчёт выбранной попытки"));
  write_->setEnabled(false);

  // Must follow setModel, which creates the selection model connected here.
  connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // Moving to another row while a report is being written must not turn the button back
            // on.
            write_->setEnabled(current.isValid() && !writing_);
            if (!current.isValid()) return;
            // With the table sorted by score, its first row may be any row of the model.
            const int row = sorted_->mapToSource(current).row();
            emit TryChosen(model_->item(row, kTry)->data(kSortRole).toInt(),
                           model_->item(row, kSeed)->data(kSortRole).toULongLong());
          });
  connect(write_, &QPushButton::clicked, this, [this] {
    const int row = ChosenModelRow();
    if (row < 0) return;
    emit WriteRequested(model_->item(row, kTry)->data(kSortRole).toInt(),
                        model_->item(row, kSeed)->data(kSortRole).toULongLong());
  });

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(title_);
  column->addWidget(table_, 1);
  column->addWidget(write_);
  hide();
}

void TriesView::Show(const std::vector<TryScore>& tries, int written) {
  // Removes the rows only; clear() would take the column headers too.
  model_->removeRows(0, model_->rowCount());
  for (const TryScore& t : tries) {
    // A try without a score counts as infinity, so in ascending order it comes after the scored
    // ones: 1.50, 2.25, then the dash.
    const double score = t.score.value_or(std::numeric_limits<double>::infinity());
    model_->appendRow(
        {NumberItem(QString::number(t.tryNumber), t.tryNumber),
         NumberItem(QString::number(static_cast<qulonglong>(t.seed)),
                    static_cast<qulonglong>(t.seed)),
         NumberItem(t.score ? QString::fromStdString(RealToText(*t.score, 2)) : QStringLiteral("—"),
                    score),
         NumberItem(QString(), 0)});
  }
  // Goes back to the order of the tries, whichever column the user had sorted by.
  table_->sortByColumn(kTry, Qt::AscendingOrder);
  MarkWritten(written);
  setVisible(!tries.empty());
}

// Visits every row and also clears the old mark, so a later call moves it. A number that matches
// no try leaves none marked.
void TriesView::MarkWritten(int written) {
  for (int row = 0; row < model_->rowCount(); ++row) {
    const bool mark = model_->item(row, kTry)->data(kSortRole).toInt() == written;
    model_->item(row, kWritten)->setText(mark ? QStringLiteral("записан") : QString());
    // Lets the report column sort too: descending order brings the written try to the top.
    model_->item(row, kWritten)->setData(mark ? 1 : 0, kSortRole);
    for (int c = 0; c < kColumns; ++c) {
      QFont font = model_->item(row, c)->font();
      font.setBold(mark);
      model_->item(row, c)->setFont(font);
    }
  }
}

void TriesView::SetWriting(bool writing) {
  writing_ = writing;
  // When the writing ends, the button comes back only if a row is current.
  write_->setEnabled(!writing && ChosenModelRow() >= 0);
}

// Takes a row as the table shows it, not a model row; a row outside the table gives 0.
int TriesView::TryAtRow(int row) const {
  return sorted_->data(sorted_->index(row, kTry), kSortRole).toInt();
}

// Returns -1 when no row is current, which the callers test before they read the model.
int TriesView::ChosenModelRow() const {
  const QModelIndex current = table_->selectionModel()->currentIndex();
  return current.isValid() ? sorted_->mapToSource(current).row() : -1;
}

}  // namespace quarnel
