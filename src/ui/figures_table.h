// The fairness figures in the window: a sortable table of the twelve races with the worst
// values marked, the spread of each figure, the map-wide counts, and copying as text.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/figures_text.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

namespace quarnel {

// The twelve races as rows, FigureColumns as columns. Display: the figure's text with
// kWorstMarker after a worst value (bold as well); Qt::UserRole: the number to sort by (the
// race number for the race column, the text for names; nothing where a race has no value);
// Qt::AccessibleTextRole: the text with "худшее значение" spelled out.
class FiguresModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit FiguresModel(QObject* parent = nullptr);
  void SetFigures(std::shared_ptr<const Map> map, MapFigures figures);
  void Clear();
  const std::vector<FigureColumn>& Columns() const { return columns_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::shared_ptr<const Map> map_;
  MapFigures figures_;
  std::vector<FigureColumn> columns_;
};

// The figures panel: the race table, the spread table under it, the map-wide counts, the
// count of placements that kept no spacing (shown only when there are any), the radius R
// and what the balance score weighs (the credited value, size or resources).
// Ctrl+C in a table copies its selected cells, or everything when nothing is selected, as
// tab-separated text.
class FiguresTable : public QWidget {
  Q_OBJECT

 public:
  explicit FiguresTable(QWidget* parent = nullptr);

  // Shows the figures of the map. The radius box shows figures.radius; the user can change
  // it only for a map read from disk (a run's R is its cluster size). The balance score is
  // the one by the score box's choice, whatever figures.scoreBy says.
  void SetFigures(std::shared_ptr<const Map> map, MapFigures figures);
  void Clear();

  // What Ctrl+C copies: the selected cells of the race table in the order shown, one row a
  // line, tab-separated; with nothing selected the whole panel (race table as sorted, spread
  // rows, map-wide counts).
  QString CopyText() const;
  void CopyToClipboard() const;

  QTableView* RaceTable() const { return raceTable_; }
  QTableView* SpreadTable() const { return spreadTable_; }
  QLabel* CountsLabel() const { return countsLabel_; }
  QLabel* UnspacedLabel() const { return unspacedLabel_; }
  QDoubleSpinBox* RadiusBox() const { return radiusBox_; }
  QComboBox* ScoreByBox() const { return scoreByBox_; }
  // What the balance score weighs now: the score box's choice.
  ScoreBy CurrentScoreBy() const;
  // The figures in view (with the balance score by CurrentScoreBy()).
  const MapFigures& Figures() const { return figures_; }
  const FiguresModel* Model() const { return model_; }

 signals:
  // The user has set another radius R (for a map read from disk); the figures are to be
  // worked out again and given back with SetFigures.
  void RadiusChanged(double radius);
  // The user has chosen what the balance score weighs; the score in view is already the new
  // one.
  void ScoreByChanged(ScoreBy by);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void ShowSpreads();
  void ShowCounts();

  FiguresModel* model_;
  QSortFilterProxyModel* sorted_;
  QStandardItemModel* spreads_;
  QTableView* raceTable_;
  QTableView* spreadTable_;
  QLabel* countsLabel_;
  QLabel* unspacedLabel_;
  QDoubleSpinBox* radiusBox_;
  QComboBox* scoreByBox_;
  std::shared_ptr<const Map> map_;
  MapFigures figures_;
  bool filling_ = false;
};

}  // namespace quarnel
