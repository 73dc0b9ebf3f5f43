// The fairness figures in the window: a sortable table of the twelve races with the worst
// values marked, the spread of each figure, the map-wide counts, and copying as text.
#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QSignalBlocker>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/figures_text.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

namespace quarnel {

// The header's role for a column's full title (what a copy of the table writes).
inline constexpr int kFullTitleRole = Qt::UserRole + 1;
// A cell's role for what a copy of the table writes, where that is more than it shows.
inline constexpr int kCopyTextRole = Qt::UserRole + 2;

// The twelve races as rows; as columns FigureColumns, then the uninhabited planets within R
// by kind folded into one cell ("1·2·3·2·5", each worst count marked). Display: the figure's
// text with kWorstMarker after a worst value (bold as well); Qt::UserRole: the number to sort
// by (the race number for the race column, the text for names, the sum for the kinds;
// nothing where a race has no value); Qt::AccessibleTextRole: the text with "худшее
// значение" spelled out. The header shows short titles; its tooltip says what the column
// is and which end is worse, kFullTitleRole gives the full title.
// Every cell's and title's roles are worked out once, when the figures are set: a paint asks
// each cell for several roles, and the table is painted again and again.
class FiguresModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit FiguresModel(QObject* parent = nullptr);
  void SetFigures(std::shared_ptr<const Map> map, MapFigures figures);
  // Takes the figures of `other`, with every role it has worked out, and leaves it clear.
  void TakeFiguresOf(FiguresModel& other);
  void Clear();
  // The columns but the last, the kinds' column, which comes after them.
  const std::vector<FigureColumn>& Columns() const { return columns_; }
  // The column of the kinds, folded; -1 without a map.
  int KindsColumn() const { return map_ ? static_cast<int>(columns_.size()) : -1; }
  // Whether a column is shown only when the table shows all of them: the nearest home's race,
  // the counts of the kinds one by one, the total size.
  bool IsDetail(int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  // What data() gives for a cell (row 0 .. 11), worked out afresh from the figures.
  QVariant WorkOutData(int row, int column, int role) const;
  // What headerData() gives for a column's title, worked out afresh from the figures.
  QVariant WorkOutTitle(int section, int role) const;

 private:
  // The roles a cell and a title answer; every other role has nothing.
  static constexpr std::array<int, 6> kCellRoles = {
      Qt::DisplayRole, Qt::AccessibleTextRole, Qt::ToolTipRole,
      Qt::FontRole,    Qt::TextAlignmentRole,  Qt::UserRole};
  static constexpr std::array<int, 4> kTitleRoles = {Qt::DisplayRole, Qt::AccessibleTextRole,
                                                     kFullTitleRole, Qt::ToolTipRole};
  using CellRoles = std::array<QVariant, kCellRoles.size()>;
  using TitleRoles = std::array<QVariant, kTitleRoles.size()>;

  // Every role of a cell at once (what WorkOutData gives role by role, each text made once);
  // the kinds' cell of a race (1 .. 12), which WorkOutData reads too.
  CellRoles WorkOutCell(int row, int column) const;
  CellRoles KindsCell(int race) const;
  // Fills cells_ and titles_ from the figures.
  void KeepRoles();

  std::vector<CellRoles> cells_;  // row by row
  std::vector<TitleRoles> titles_;

  std::shared_ptr<const Map> map_;
  MapFigures figures_;
  std::vector<FigureColumn> columns_;
};

// The figures panel: the radius R, what the balance score weighs (the credited value, size or
// resources) and the choice of all columns; the race table, the spread table under it (its
// columns those of the race table), the count of placements that kept no spacing (shown only
// when there are any) and the map-wide counts. At first the race table leaves out the detail
// columns (FiguresModel::IsDetail) and shows the kinds folded; with all columns the kinds
// stand one by one. Ctrl+C in a table copies its selected cells, or everything when nothing
// is selected, as tab-separated text under a row of titles.
class FiguresTable : public QWidget {
  Q_OBJECT

 public:
  explicit FiguresTable(QWidget* parent = nullptr);
  ~FiguresTable() override;

  // Shows the figures of the map. The radius box shows figures.radius; the user can change
  // it only for a map read from disk (a run's R is its cluster size). The balance score is
  // the one by the score box's choice, whatever figures.scoreBy says.
  void SetFigures(std::shared_ptr<const Map> map, MapFigures figures);
  void Clear();
  // Whether figures are in view.
  bool HasFigures() const { return map_ != nullptr; }
  // The width the panel asks for (sizeHint) once SetFigures has shown these figures, with
  // the choices as they stand (the columns, the sorted column, the score's weight). Worked out
  // on a hidden copy of the panel, so that nothing in view changes. The next SetFigures, when
  // it shows the same map with the same choices, takes the copy's cells and spreads and the
  // columns' widths found here rather than working them out again: it is to be given the
  // same figures. Until then the copy keeps the map (ForgetMeasure lets it go).
  int WidthFor(const std::shared_ptr<const Map>& map, const MapFigures& figures);
  // Until the next SetFigures or Clear the panel asks for at least this width (0: none), so
  // that the window can make room for figures before they are shown.
  void ReserveWidth(int width);
  int ReservedWidth() const { return reservedWidth_; }
  // Drops what WidthFor found.
  void ForgetMeasure();
  QSize sizeHint() const override;

  // What Ctrl+C copies: the full titles of the columns of the selected cells of the race table
  // (or of the spread table), then those cells in the order shown, one row a line,
  // tab-separated; with nothing selected the whole panel: the race table as sorted with every
  // figure column (FigureTableRows), the spread rows (SpreadRows), the map-wide counts.
  QString CopyText() const;
  void CopyToClipboard() const;

  // Every column, the kinds one by one (true), or the short table (false, the start).
  void ShowAllColumns(bool all);
  // Selects race's row (1 .. 12); 0 clears the selection.
  void SelectRace(int race);

  QTableView* RaceTable() const { return raceTable_; }
  QTableView* SpreadTable() const { return spreadTable_; }
  QLabel* CountsLabel() const { return countsLabel_; }
  QLabel* UnspacedLabel() const { return unspacedLabel_; }
  QDoubleSpinBox* RadiusBox() const { return radiusBox_; }
  QCheckBox* AllColumnsBox() const { return allColumnsBox_; }
  // The controls in their tab order: the radius, the score's weight, the choice of columns, the two tables.
  std::vector<QWidget*> TabOrder() const;
  QComboBox* ScoreByBox() const { return scoreByBox_; }
  // What the balance score weighs now: the score box's choice.
  ScoreBy CurrentScoreBy() const;
  // The figures in view (with the balance score by CurrentScoreBy()).
  const MapFigures& Figures() const { return figures_; }
  const FiguresModel* Model() const { return model_; }

 signals:
  // The user chose a race's row (1 .. 12), or left every row (0).
  void RaceChosen(int race);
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
  void BuildTables();
  void BuildLabels();
  std::pair<QLabel*, QLabel*> BuildChoices();
  void LinkTables();
  void LayOut(QLabel* radiusLabel, QLabel* scoreByLabel);
  void ShowSpreads();
  // The spread rows of `other`, moved here.
  void TakeSpreadsOf(FiguresTable& other);
  void ShowCounts();
  // The columns shown in both tables, each as wide as the wider of its two tables' cells:
  // those that WidthFor found for the figures in view, else ColumnWidths().
  void FitColumns();
  // The width of each column shown as fitted to its title and its cells in both tables; -1
  // for a column hidden.
  std::vector<int> ColumnWidths() const;
  // While one lives, the tables' headers do not tell their tables of changed columns one by
  // one: told so, a table in view lays itself out again on a timer of its own, after the
  // paint that shows the change, and paints the columns once more. LayOutTables then tells
  // them all at once, before that paint.
  class ColumnsBlocker {
   public:
    explicit ColumnsBlocker(FiguresTable& table);

   private:
    QSignalBlocker race_, spread_;
  };
  // Both tables laid out for their columns as they are now, then their heights fitted.
  void LayOutTables();
  // The tables' heights: the spread table's four rows; the race table's twelve rows, with
  // the room of its scroll bar across while it has one.
  void FitHeights();

  FiguresModel* model_;
  QSortFilterProxyModel* sorted_;
  QStandardItemModel* spreads_;
  QTableView* raceTable_;
  QTableView* spreadTable_;
  QLabel* countsLabel_;
  QLabel* unspacedLabel_;
  QDoubleSpinBox* radiusBox_;
  QCheckBox* allColumnsBox_;
  QComboBox* scoreByBox_;
  std::shared_ptr<const Map> map_;
  MapFigures figures_;
  bool filling_ = false;
  int reservedWidth_ = 0;
  // What the columns' widths depend on besides the figures.
  struct Choices {
    bool allColumns;
    int sortSection;
    Qt::SortOrder sortOrder;
    int scoreBy;
    QFont font;
    bool operator==(const Choices&) const = default;
  };
  Choices ChoicesNow() const;
  // The widths WidthFor found, until the next SetFigures or Clear (the map not kept alive).
  struct Measured {
    std::weak_ptr<const Map> map;
    Choices choices;
    std::vector<int> widths;
  };
  std::optional<Measured> measured_;
  // Whether measured_ is for the map in view with the choices as they stand.
  bool MeasuredInView() const;
  // WidthFor's hidden copy, made with the panel (the copy has none).
  struct CopyTag {};
  explicit FiguresTable(CopyTag);
  std::unique_ptr<FiguresTable> copy_;
};

}  // namespace quarnel
