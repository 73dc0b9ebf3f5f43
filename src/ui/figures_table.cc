#include "ui/figures_table.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

namespace quarnel {
namespace {

QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The cells of a view's model, in the order shown, as tab-separated lines: the selected
// ones, or with `all` every row.
QString ViewText(const QTableView* view, bool all) {
  const QAbstractItemModel* model = view->model();
  std::map<int, std::map<int, QString>> cells;  // by visual row, then visual column
  const auto add = [&](const QModelIndex& index) {
    cells[view->verticalHeader()->visualIndex(index.row())]
         [view->horizontalHeader()->visualIndex(index.column())] = index.data().toString();
  };
  if (all) {
    for (int r = 0; r < model->rowCount(); ++r) {
      for (int c = 0; c < model->columnCount(); ++c) add(model->index(r, c));
    }
  } else {
    for (const QModelIndex& index : view->selectionModel()->selectedIndexes()) add(index);
  }
  QString text;
  for (const auto& [row, columns] : cells) {
    QStringList line;
    for (const auto& [column, cell] : columns) line << cell;
    text += line.join('\t') + '\n';
  }
  return text;
}

QString HeaderText(const QTableView* view) {
  QStringList titles;
  const QAbstractItemModel* model = view->model();
  for (int v = 0; v < model->columnCount(); ++v) {
    titles
        << model->headerData(view->horizontalHeader()->logicalIndex(v), Qt::Horizontal).toString();
  }
  return titles.join('\t') + '\n';
}

// Sorts by Qt::UserRole: numbers as numbers, texts as texts; a race without a value comes
// last in either order.
class FigureSort : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
    const QVariant a = left.data(Qt::UserRole), b = right.data(Qt::UserRole);
    if (!a.isValid() || !b.isValid()) {
      if (a.isValid() == b.isValid()) return left.row() < right.row();
      return a.isValid() == (sortOrder() == Qt::AscendingOrder);
    }
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString) {
      return a.toString() < b.toString();
    }
    return a.toDouble() < b.toDouble();
  }
};

}  // namespace

FiguresModel::FiguresModel(QObject* parent) : QAbstractTableModel(parent) {}

void FiguresModel::SetFigures(std::shared_ptr<const Map> map, MapFigures figures) {
  beginResetModel();
  map_ = std::move(map);
  figures_ = std::move(figures);
  columns_ = FigureColumns(figures_);
  endResetModel();
}

void FiguresModel::Clear() {
  beginResetModel();
  map_.reset();
  columns_.clear();
  endResetModel();
}

int FiguresModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !map_ ? 0 : kRaceCount;
}

int FiguresModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant FiguresModel::data(const QModelIndex& index, int role) const {
  if (!map_ || !index.isValid() || index.row() >= kRaceCount ||
      index.column() >= static_cast<int>(columns_.size())) {
    return {};
  }
  const int race = index.row() + 1;
  const FigureColumn& column = columns_[index.column()];
  const bool worst =
      column.kind == FigureColumn::Kind::kFigure && IsWorst(figures_, race, column.figure);
  switch (role) {
    case Qt::DisplayRole:
      return Utf8(FigureCellText(figures_, *map_, race, column, true));
    case Qt::AccessibleTextRole: {
      QString text = Utf8(FigureCellText(figures_, *map_, race, column, false));
      return worst ? text + QString::fromUtf8(", худшее значение") : text;
    }
    case Qt::ToolTipRole:
      return worst ? QString::fromUtf8("Худшее значение среди рас") : QVariant();
    case Qt::FontRole:
      if (worst) {
        QFont bold;
        bold.setBold(true);
        return bold;
      }
      return {};
    case Qt::TextAlignmentRole:
      return column.kind == FigureColumn::Kind::kFigure
                 ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                 : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::UserRole:
      switch (column.kind) {
        case FigureColumn::Kind::kRace:
          return race;
        case FigureColumn::Kind::kHome:
        case FigureColumn::Kind::kNearestRace:
        case FigureColumn::Kind::kNearestRivalRace:
          return Utf8(FigureCellText(figures_, *map_, race, column, false));
        case FigureColumn::Kind::kFigure:
          if (const auto v = FigureValue(figures_.races[race - 1], column.figure)) return *v;
          return {};
      }
      return {};
    default:
      return {};
  }
}

QVariant FiguresModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 ||
      section >= static_cast<int>(columns_.size())) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  const FigureColumn& column = columns_[section];
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return Utf8(column.title);
  if (role == Qt::ToolTipRole && column.kind == FigureColumn::Kind::kFigure) {
    return InfoOf(column.figure).worse == Worse::kLower
               ? QString::fromUtf8("Меньше — хуже; худшее значение отмечено «*»")
               : QString::fromUtf8("Больше — хуже; худшее значение отмечено «*»");
  }
  return {};
}

FiguresTable::FiguresTable(QWidget* parent) : QWidget(parent) {
  BuildControls();
  Clear();
}

void FiguresTable::BuildControls() {
  model_ = new FiguresModel(this);
  sorted_ = new FigureSort(this);
  sorted_->setSourceModel(model_);
  sorted_->setSortRole(Qt::UserRole);
  spreads_ = new QStandardItemModel(this);

  raceTable_ = new QTableView(this);
  raceTable_->setAccessibleName(QString::fromUtf8("Показатели рас"));
  raceTable_->setAccessibleDescription(
      QString::fromUtf8("Двенадцать рас; худшие значения отмечены звёздочкой. Ctrl+C копирует."));
  raceTable_->setModel(sorted_);
  raceTable_->setSortingEnabled(true);
  raceTable_->sortByColumn(0, Qt::AscendingOrder);
  raceTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  raceTable_->verticalHeader()->hide();

  spreadTable_ = new QTableView(this);
  spreadTable_->setAccessibleName(QString::fromUtf8("Разброс показателей"));
  spreadTable_->setModel(spreads_);
  spreadTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  spreadTable_->verticalHeader()->hide();

  countsLabel_ = new QLabel(this);
  countsLabel_->setAccessibleName(QString::fromUtf8("Показатели карты"));
  countsLabel_->setWordWrap(true);
  countsLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  unspacedLabel_ = new QLabel(this);
  unspacedLabel_->setAccessibleName(QString::fromUtf8("Размещение без интервала"));
  QFont bold = unspacedLabel_->font();
  bold.setBold(true);
  unspacedLabel_->setFont(bold);

  auto* radiusLabel = new QLabel(QString::fromUtf8("Радиус R:"), this);
  radiusBox_ = new QDoubleSpinBox(this);
  radiusBox_->setAccessibleName(QString::fromUtf8("Радиус R"));
  radiusBox_->setAccessibleDescription(
      QString::fromUtf8("Радиус вокруг родины, в котором считаются свободные планеты"));
  radiusBox_->setDecimals(2);
  radiusBox_->setRange(0.01, 1e9);
  radiusBox_->setValue(kDefaultRadius);
  radiusBox_->setKeyboardTracking(false);
  radiusLabel->setBuddy(radiusBox_);
  connect(radiusBox_, &QDoubleSpinBox::valueChanged, this, [this](double value) {
    if (!filling_) emit RadiusChanged(value);
  });

  auto* scoreByLabel = new QLabel(QString::fromUtf8("Оценка по:"), this);
  scoreByBox_ = new QComboBox(this);
  scoreByBox_->setObjectName(QStringLiteral("ScoreByBox"));
  scoreByBox_->setAccessibleName(QString::fromUtf8("Оценка баланса по"));
  scoreByBox_->setAccessibleDescription(QString::fromUtf8(
      "Что сравнивает оценка баланса: ценность (размер × ресурсы), размер или ресурсы "
      "планет, доставшихся каждой расе"));
  for (const ScoreBy by : {ScoreBy::kValue, ScoreBy::kSize, ScoreBy::kResources}) {
    scoreByBox_->addItem(Utf8(ScoreByTitle(by)), static_cast<int>(by));
  }
  scoreByLabel->setBuddy(scoreByBox_);
  connect(scoreByBox_, &QComboBox::currentIndexChanged, this, [this] {
    const ScoreBy by = CurrentScoreBy();
    figures_.scoreBy = by;
    figures_.balanceScore = BalanceScore(figures_, by);
    ShowCounts();
    emit ScoreByChanged(by);
  });

  // Rows as high as their text, so that the twelve races fit in little room.
  for (QTableView* table : {raceTable_, spreadTable_}) {
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
  }

  // Ctrl+C reaches a table as a key press (the view takes the shortcut for itself); the
  // context menu offers the same.
  for (QTableView* table : {raceTable_, spreadTable_}) {
    table->installEventFilter(this);
    auto* copy = new QAction(QString::fromUtf8("Копировать"), table);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, [this] { CopyToClipboard(); });
    table->addAction(copy);
    table->setContextMenuPolicy(Qt::ActionsContextMenu);
  }

  auto* radiusRow = new QHBoxLayout;
  radiusRow->addWidget(radiusLabel);
  radiusRow->addWidget(radiusBox_);
  radiusRow->addWidget(scoreByLabel);
  radiusRow->addWidget(scoreByBox_);
  radiusRow->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(radiusRow);
  layout->addWidget(raceTable_, 4);
  layout->addWidget(spreadTable_, 1);
  layout->addWidget(unspacedLabel_);
  layout->addWidget(countsLabel_);
  setTabOrder(radiusBox_, scoreByBox_);
  setTabOrder(scoreByBox_, raceTable_);
  setTabOrder(raceTable_, spreadTable_);
}

ScoreBy FiguresTable::CurrentScoreBy() const {
  return static_cast<ScoreBy>(scoreByBox_->currentData().toInt());
}

void FiguresTable::SetFigures(std::shared_ptr<const Map> map, MapFigures figures) {
  map_ = std::move(map);
  figures_ = std::move(figures);
  figures_.scoreBy = CurrentScoreBy();
  figures_.balanceScore = BalanceScore(figures_, figures_.scoreBy);
  model_->SetFigures(map_, figures_);
  filling_ = true;
  radiusBox_->setValue(figures_.radius);
  radiusBox_->setEnabled(map_ && !map_->clusterSize);
  scoreByBox_->setEnabled(map_ != nullptr);
  filling_ = false;
  raceTable_->resizeColumnsToContents();
  ShowSpreads();
  ShowCounts();
}

void FiguresTable::Clear() {
  map_.reset();
  figures_ = MapFigures{};
  model_->Clear();
  spreads_->clear();
  countsLabel_->setText(QString::fromUtf8("Карты нет."));
  unspacedLabel_->hide();
  radiusBox_->setEnabled(false);
  scoreByBox_->setEnabled(false);
}

void FiguresTable::ShowSpreads() {
  spreads_->clear();
  if (!map_) return;
  const auto rows = SpreadRows(figures_);
  const auto columns = FigureColumns(figures_);
  spreads_->setColumnCount(static_cast<int>(columns.size()));
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    spreads_->setHorizontalHeaderItem(c, new QStandardItem(Utf8(columns[c].title)));
  }
  for (const auto& row : rows) {
    QList<QStandardItem*> items;
    for (const std::string& cell : row) items << new QStandardItem(Utf8(cell));
    spreads_->appendRow(items);
  }
  spreadTable_->resizeColumnsToContents();
}

void FiguresTable::ShowCounts() {
  if (!map_) return;
  QStringList parts;
  for (const MapWideLine& line : MapWideLines(figures_)) {
    parts << Utf8(line.title) + ": " + Utf8(line.value);
  }
  countsLabel_->setText(parts.join(QString::fromUtf8("; ")) +
                        QString::fromUtf8(". «*» — худшее значение."));
  const std::int64_t unspaced = figures_.mapWide.unspaced.value_or(0);
  unspacedLabel_->setText(Utf8(UnspacedMessage(unspaced)));
  unspacedLabel_->setVisible(unspaced > 0);
}

QString FiguresTable::CopyText() const {
  if (!map_) return {};
  if (raceTable_->selectionModel()->hasSelection()) return ViewText(raceTable_, false);
  if (spreadTable_->selectionModel()->hasSelection()) return ViewText(spreadTable_, false);
  QString text =
      HeaderText(raceTable_) + ViewText(raceTable_, true) + ViewText(spreadTable_, true) + '\n';
  for (const MapWideLine& line : MapWideLines(figures_)) {
    text += Utf8(line.title) + '\t' + Utf8(line.value) + '\n';
  }
  return text;
}

bool FiguresTable::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    CopyToClipboard();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void FiguresTable::CopyToClipboard() const { QApplication::clipboard()->setText(CopyText()); }

}  // namespace quarnel
