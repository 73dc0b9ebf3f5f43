/*
 * Shows the figures of a map's races in a sortable table, with a small table of their spreads
 * lined up beneath it and the map-wide counts, radius box and score choice around them.
 * FiguresTable hands a map and its figures to FiguresModel, which works out cell and title roles
 * at each reset and keeps them for the views; FigureSort orders the rows. WidthFor fills a second,
 * parentless FiguresTable to learn the width a map needs. If SetFigures then gets that map under
 * the same choices, it moves over the copy's cells, spreads and column widths instead of working
 * them out again.
 */
#include "ui/figures_table.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <map>

#include "text/text.h"
#include "ui/cell_text_delegate.h"
#include "ui/wrapped_label.h"

namespace quarnel {
namespace {

// The size is passed along because a string_view need not end in a zero byte.
QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A column's short title for the header and what it is, for the header's tooltip, by the
// column's key; a column not named here keeps its full title.
struct ColumnText {
  std::string_view key;
  const char* shortTitle;
  const char* about;
};
constexpr ColumnText kColumnTexts[] = {
    {"race", "Раса", "Раса"},
    {"home", "Родина", "Родина: первый родной мир расы (или первый дочерний)"},
    {"partner_distance", "Партнёр", "До партнёра: от родины до родины партнёра по паре"},
    {"nearest_home_distance", "Сосед", "До ближайшей родины другой расы"},
    {"nearest_home_race", "Чей", "Чья родина ближайшая"},
    {"nearest_rival_distance", "Чужая", "До ближайшей родины не партнёра"},
    {"nearest_rival_race", "Чья", "Чья это родина"},
    {"credited_planets", "Своих", "Своих свободных: планеты, ближайшая родина которых эта (в R)"},
    {"credited_size", "Св.разм.", "Свой размер: сумма размеров своих свободных"},
    {"credited_resources", "Св.рес.", "Свои ресурсы: сумма ресурсов своих свободных"},
    {"credited_value", "Ценность", "Ценность: сумма размер × ресурсы своих свободных"},
    {"uninhabited", "В R", "Свободных в R: свободные планеты не дальше R от родины"},
    {"super", "S", "Super в R"},
    {"big", "B", "Big в R"},
    {"normal", "N", "Normal в R"},
    {"rich", "R", "Rich в R"},
    {"trash", "T", "Trash в R"},
    {"other", "?", "Прочих в R: планеты других видов"},
    {"total_size", "Разм.", "Размер: сумма размеров свободных планет в R"},
    {"total_resources", "Рес.", "Ресурсы: сумма ресурсов свободных планет в R"},
    {"contested", "Спорн.", "Спорных: из свободных в R ближе к чужой родине"},
    {"unspaced", "Без инт.", "Без интервала: размещено без нужного интервала"},
};

// A linear search that gives null for a key without an entry. WorkOutTitle then falls back to the
// full title, while the kinds' code uses the result unchecked.
const ColumnText* TextOf(std::string_view key) {
  for (const ColumnText& t : kColumnTexts) {
    if (t.key == key) return &t;
  }
  return nullptr;
}

// The kinds folded into one column, in this order; Other only where a map has any.
constexpr Figure kKinds[] = {Figure::kSuper, Figure::kBig,   Figure::kNormal,
                             Figure::kRich,  Figure::kTrash, Figure::kOther};
// Joins both the short titles in the folded column's header and the numbers in its cells, so that
// the two read position by position.
constexpr std::string_view kKindSeparator = "·";

// Lets IsDetail treat each kind's own column as a detail, since the folded column already shows
// its number.
bool IsKind(Figure figure) {
  return std::find(std::begin(kKinds), std::end(kKinds), figure) != std::end(kKinds);
}

// The kinds shown in the folded column: every kind but Other, and Other where a race has any.
std::vector<Figure> FoldedKinds(const MapFigures& figures) {
  // The end is cut by one to leave Other out, so Other must stay the last entry of kKinds.
  std::vector<Figure> kinds(std::begin(kKinds), std::end(kKinds) - 1);
  for (const RaceFigures& race : figures.races) {
    // One race with a count above zero is enough to add Other for the whole map. Every row and the
    // header thus have the same number of parts, and a race without any shows its own value there.
    if (FigureValue(race, Figure::kOther).value_or(0) > 0) {
      kinds.push_back(Figure::kOther);
      break;
    }
  }
  return kinds;
}

QString KindsTitle(const MapFigures& figures) {
  QStringList titles;
  // The result of TextOf is used without a null check, so the key of every kind must keep its
  // entry in kColumnTexts. KindsCell relies on the same.
  for (Figure kind : FoldedKinds(figures)) titles << Utf8(TextOf(InfoOf(kind).key)->shortTitle);
  return titles.join(Utf8(kKindSeparator));
}

// The cells of a view's model in the order shown, as tab-separated lines under the full
// titles of their columns: the selected ones, or with `all` every row of the model's columns
// below `columns`.
QString ViewText(const QTableView* view, bool all, int columns) {
  const QAbstractItemModel* model = view->model();
  // Ordered maps put the cells into visual order whatever order they are added in, so a moved
  // column such as the folded kinds is copied where it is seen.
  std::map<int, std::map<int, QString>> cells;  // by visual row, then visual column
  std::map<int, QString> titles;                // by visual column
  const auto add = [&](const QModelIndex& index) {
    const int column = view->horizontalHeader()->visualIndex(index.column());
    // A cell of the spread table carries its full text under this role, as it may show less. A
    // cell without the role gives its display text.
    const QVariant copy = index.data(kCopyTextRole);
    cells[view->verticalHeader()->visualIndex(index.row())][column] =
        (copy.isValid() ? copy : index.data()).toString();
    titles[column] = model->headerData(index.column(), Qt::Horizontal, kFullTitleRole).toString();
  };
  if (all) {
    for (int r = 0; r < model->rowCount(); ++r) {
      for (int c = 0; c < columns; ++c) add(model->index(r, c));
    }
  } else {
    // The selection model knows nothing of hidden columns, so a row selected whole, as SelectRace
    // does, is copied with them. The `columns` limit applies only to the copy of all rows.
    for (const QModelIndex& index : view->selectionModel()->selectedIndexes()) add(index);
  }
  if (cells.empty()) return {};
  QStringList header;
  // The header and the rows are both walked by ascending visual column, so a title stands over its
  // cells when the selected rows cover the same columns.
  for (const auto& [column, title] : titles) header << title;
  QString text = header.join('\t') + '\n';
  for (const auto& [row, line] : cells) {
    QStringList row_;
    for (const auto& [column, cell] : line) row_ << cell;
    text += row_.join('\t') + '\n';
  }
  return text;
}

// Sorts by Qt::UserRole: numbers as numbers, texts as texts; a race without a value comes
// last in either order.
class FigureSort : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  // The proxy calls this for both orders and swaps the two sides for a descending sort. A rule
  // that must hold in either order therefore has to look at sortOrder itself.
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
    const QVariant a = left.data(Qt::UserRole), b = right.data(Qt::UserRole);
    if (!a.isValid() || !b.isValid()) {
      // Two races without a value compare by source row, which keeps the order strict: neither is
      // less than itself, and of two different rows exactly one is less.
      if (a.isValid() == b.isValid()) return left.row() < right.row();
      // Ascending, a value is less than no value. Descending, the answer flips: no value counts as
      // less, and the swapped sides then still put it after the values. With 5, none and 8 the
      // orders are 5, 8, none and 8, 5, none.
      return a.isValid() == (sortOrder() == Qt::AscendingOrder);
    }
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString) {
      // This compares code units, not by the rules of a locale.
      return a.toString() < b.toString();
    }
    return a.toDouble() < b.toDouble();
  }
};

}  // namespace

FiguresModel::FiguresModel(QObject* parent) : QAbstractTableModel(parent) {}

// The map is kept along with the figures because the cell texts are worked out from both.
// Everything changes between beginResetModel and endResetModel, so the views never read old cells
// with new sizes.
void FiguresModel::SetFigures(std::shared_ptr<const Map> map, MapFigures figures) {
  beginResetModel();
  map_ = std::move(map);
  figures_ = std::move(figures);
  columns_ = FigureColumns(figures_);
  // Must come after the map and the columns are set, as it takes its sizes from rowCount and
  // columnCount, which are 0 without a map.
  KeepRoles();
  endResetModel();
}

// Moves the finished cells and titles over instead of calling KeepRoles again, which is the gain
// of having measured in the copy. The other model is left empty.
void FiguresModel::TakeFiguresOf(FiguresModel& other) {
  beginResetModel();
  map_ = std::move(other.map_);
  figures_ = std::move(other.figures_);
  columns_ = std::move(other.columns_);
  cells_ = std::move(other.cells_);
  titles_ = std::move(other.titles_);
  endResetModel();
  // The other model has lost its contents without a notice to its own views. This gives it a
  // reset, after which it reports no rows and no columns.
  other.Clear();
}

void FiguresModel::Clear() {
  beginResetModel();
  // Dropping the map is what empties the model: rowCount and columnCount both test it first.
  map_.reset();
  columns_.clear();
  cells_.clear();
  titles_.clear();
  endResetModel();
}

// Works out all roles ahead of time, so that painting, sorting and measuring only look them up in
// data and headerData. Whatever changes the figures or the columns has to run this again within a
// reset.
void FiguresModel::KeepRoles() {
  const int columns = columnCount();
  // Cells lie row after row: with 20 columns, row 2 and column 3 is entry 2 * 20 + 3 = 43. data
  // uses the same formula.
  cells_.assign(static_cast<std::size_t>(rowCount() * columns), {});
  titles_.assign(static_cast<std::size_t>(columns), {});
  for (int c = 0; c < columns; ++c) {
    for (std::size_t k = 0; k < kTitleRoles.size(); ++k) {
      titles_[c][k] = WorkOutTitle(c, kTitleRoles[k]);
    }
    for (int r = 0; r < rowCount(); ++r) cells_[r * columns + c] = WorkOutCell(r, c);
  }
}

// Gives the roles of one cell in the order of kCellRoles. A role left unset stays an invalid
// QVariant, which tells the view to use its default.
FiguresModel::CellRoles FiguresModel::WorkOutCell(int row, int c) const {
  // The roles below are filled by position, so a change in the order of kCellRoles must stop the
  // build here and not put, say, a font where a tooltip belongs.
  static_assert(kCellRoles[0] == Qt::DisplayRole && kCellRoles[1] == Qt::AccessibleTextRole &&
                kCellRoles[2] == Qt::ToolTipRole && kCellRoles[3] == Qt::FontRole &&
                kCellRoles[4] == Qt::TextAlignmentRole && kCellRoles[5] == Qt::UserRole);
  // Races are numbered from 1 and rows from 0; figures_.races is indexed from 0 again.
  const int race = row + 1;
  // The folded column comes after the entries of columns_, so it has to be handled before columns_
  // is indexed.
  if (c == KindsColumn()) return KindsCell(race);
  const FigureColumn& column = columns_[c];
  const bool figure = column.kind == FigureColumn::Kind::kFigure;
  const bool worst = figure && IsWorst(figures_, race, column.figure);
  const QString plain = Utf8(FigureCellText(figures_, *map_, race, column, false));
  CellRoles roles;
  // The text with the mark is asked for only where the figure is the worst; any other cell shows
  // the plain text. The accessible text says it in words instead of the mark.
  roles[0] = worst ? Utf8(FigureCellText(figures_, *map_, race, column, true)) : plain;
  roles[1] = worst ? plain + QString::fromUtf8(", худшее значение") : plain;
  if (worst) {
    roles[2] = QString::fromUtf8("Худшее значение среди рас");
    QFont bold;
    bold.setBold(true);
    roles[3] = bold;
  }
  roles[4] =
      QVariant(figure ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
  switch (column.kind) {
    case FigureColumn::Kind::kRace:
      // The sort value of the race column is the race's number and not its name, so the first sort
      // in BuildTables gives the races in their own order.
      roles[5] = race;
      break;
    case FigureColumn::Kind::kHome:
    case FigureColumn::Kind::kNearestRace:
    case FigureColumn::Kind::kNearestRivalRace:
      roles[5] = plain;
      break;
    case FigureColumn::Kind::kFigure:
      // A figure without a value leaves the sort value invalid, and FigureSort puts such a race
      // last.
      if (const auto v = FigureValue(figures_.races[race - 1], column.figure)) roles[5] = *v;
      break;
  }
  return roles;
}

// A table has no child rows, so a valid parent gets 0, as the item model contract asks.
int FiguresModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !map_ ? 0 : kRaceCount;
}

// One more than columns_: the last logical column is the folded kinds, which has no FigureColumn
// of its own.
int FiguresModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() || !map_ ? 0 : static_cast<int>(columns_.size()) + 1;
}

// Tells which columns are hidden until all columns are asked for. The folded column lies past the
// end of columns_ and gives false; ShowAllColumns decides on it separately.
bool FiguresModel::IsDetail(int column) const {
  if (column < 0 || column >= static_cast<int>(columns_.size())) return false;
  const FigureColumn& c = columns_[column];
  if (c.kind == FigureColumn::Kind::kNearestRace ||
      c.kind == FigureColumn::Kind::kNearestRivalRace) {
    return true;
  }
  if (c.kind != FigureColumn::Kind::kFigure) return false;
  // The nearest home is the partner's or the nearest rival's, both shown.
  constexpr Figure kDetails[] = {Figure::kNearestHomeDistance, Figure::kCreditedPlanets,
                                 Figure::kCreditedSize,        Figure::kCreditedResources,
                                 Figure::kTotalSize,           Figure::kUnspaced};
  return IsKind(c.figure) ||
         std::find(std::begin(kDetails), std::end(kDetails), c.figure) != std::end(kDetails);
}

// Builds one cell out of several figures: the numbers joined for the eye, and each number with its
// kind's title for the tooltip and the accessible text. A worst value is named only in the latter
// two.
FiguresModel::CellRoles FiguresModel::KindsCell(int race) const {
  const RaceFigures& r = figures_.races[race - 1];
  QStringList shown, spoken;
  double sum = 0;
  bool any = false;
  for (Figure kind : FoldedKinds(figures_)) {
    const std::optional<double> v = FigureValue(r, kind);
    const bool worst = IsWorst(figures_, race, kind);
    QString text = v ? QString::number(*v, 'f', 0) : Utf8("—");
    if (v) {
      sum += *v;
      any = true;
    }
    const QString name = Utf8(TextOf(InfoOf(kind).key)->shortTitle);
    spoken << name + ' ' + text + (worst ? Utf8(" (худшее)") : QString());
    shown << text;
  }
  const QString said = spoken.join(QStringLiteral(", "));
  // In the order of kCellRoles, with the sum as the sort value. Values 3, 1, 4, 2 and 0 show as
  // 3·1·4·2·0 and sort as 10. A missing one shows as a dash and adds nothing; if all are missing,
  // the cell is a single dash and has no sort value, so the race sorts last.
  return {any ? shown.join(Utf8(kKindSeparator)) : Utf8("—"),
          said,
          said,
          QVariant(),
          QVariant(Qt::AlignRight | Qt::AlignVCenter),
          any ? QVariant(sum) : QVariant()};
}

// Only looks up what KeepRoles stored. A role outside kCellRoles gets an invalid value, and so
// does an index beyond the present size.
QVariant FiguresModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const auto k = std::find(kCellRoles.begin(), kCellRoles.end(), role);
  if (k == kCellRoles.end()) return {};
  return cells_[index.row() * columnCount() + index.column()][k - kCellRoles.begin()];
}

QVariant FiguresModel::WorkOutData(int row, int c, int role) const {
  if (!map_ || row < 0 || row >= kRaceCount || c < 0 ||
      c > static_cast<int>(columns_.size())) {
    return {};
  }
  const int race = row + 1;
  if (c == KindsColumn()) {
    const auto k = std::find(kCellRoles.begin(), kCellRoles.end(), role);
    return k == kCellRoles.end() ? QVariant() : KindsCell(race)[k - kCellRoles.begin()];
  }
  const FigureColumn& column = columns_[c];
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

// The column titles come from what KeepRoles stored; vertical headers and sections out of range
// are left to the base class.
QVariant FiguresModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  const auto k = std::find(kTitleRoles.begin(), kTitleRoles.end(), role);
  if (k == kTitleRoles.end()) return {};
  return titles_[section][k - kTitleRoles.begin()];
}

// The short title goes to the display role, the full one to the accessible text and to
// kFullTitleRole, which copying uses.
QVariant FiguresModel::WorkOutTitle(int section, int role) const {
  if (section < 0 || section >= columnCount()) return {};
  const bool kinds = section == KindsColumn();
  // The folded column has no entry in columns_, so the pointer is null for it, and each use of it
  // below is guarded by `kinds`.
  const FigureColumn* column = kinds ? nullptr : &columns_[section];
  const ColumnText* text = column ? TextOf(column->key) : nullptr;
  const QString title =
      kinds ? Utf8("Свободных в R по видам: ") + KindsTitle(figures_) : Utf8(column->title);
  switch (role) {
    case Qt::DisplayRole:
      if (kinds) return KindsTitle(figures_);
      return text ? Utf8(text->shortTitle) : title;
    case Qt::AccessibleTextRole:
    case kFullTitleRole:
      return title;
    case Qt::ToolTipRole: {
      QString about = kinds ? title : text ? Utf8(text->about) : title;
      // Race and home columns have no better or worse, so their tooltip ends here without the line
      // on the worst value.
      if (!kinds && column->kind != FigureColumn::Kind::kFigure) return about;
      const Worse worse = kinds ? Worse::kLower : InfoOf(column->figure).worse;
      return about + '\n' +
             (worse == Worse::kLower ? Utf8("Меньше — хуже; худшее значение отмечено «*»")
                                     : Utf8("Больше — хуже; худшее значение отмечено «*»"));
    }
    default:
      return {};
  }
}

// The copy has no parent, so it never appears inside this widget. It is a full table of its own
// with its own models, which lets WidthFor lay out a new map while this one still shows the old.
FiguresTable::FiguresTable(QWidget* parent)
    : QWidget(parent), copy_(new FiguresTable(CopyTag{})) {
  BuildControls();
  Clear();
  // The texts the copy lays out to measure the figures are those painted here next.
  const std::pair<QTableView*, QTableView*> tables[] = {{raceTable_, copy_->raceTable_},
                                                        {spreadTable_, copy_->spreadTable_}};
  for (const auto& [mine, its] : tables) {
    // BuildTables gives every table a CellTextDelegate, which is what makes these casts valid.
    static_cast<CellTextDelegate*>(its->itemDelegate())
        ->KeepWith(*static_cast<CellTextDelegate*>(mine->itemDelegate()));
  }
}

// Used for the copy only. It makes no further copy, as otherwise each table would build another
// without end; ForgetMeasure therefore tests copy_ first.
FiguresTable::FiguresTable(CopyTag) : QWidget(nullptr) {
  BuildControls();
  Clear();
}

FiguresTable::~FiguresTable() {
  // The tables go with the QWidget part, after this one: a scroll bar they hide on the way
  // must no longer fit this table's heights.
  raceTable_->horizontalScrollBar()->disconnect(this);
}

// The order matters: LinkTables needs the tables with their models set, and LayOut and its tab
// order need every widget made before them.
void FiguresTable::BuildControls() {
  BuildTables();
  BuildLabels();
  const auto [radiusLabel, scoreByLabel] = BuildChoices();
  LinkTables();
  LayOut(radiusLabel, scoreByLabel);
}

// The race table and the spread table over their models.
void FiguresTable::BuildTables() {
  model_ = new FiguresModel(this);
  sorted_ = new FigureSort(this);
  // The view sees the proxy's rows, not the model's. A row number from the view has to go through
  // mapToSource before it names a race, and a race through mapFromSource before it is selected.
  sorted_->setSourceModel(model_);
  sorted_->setSortRole(Qt::UserRole);
  spreads_ = new QStandardItemModel(this);

  raceTable_ = new QTableView(this);
  raceTable_->setObjectName(QStringLiteral("RaceTable"));
  raceTable_->setAccessibleName(QString::fromUtf8("Показатели рас"));
  raceTable_->setAccessibleDescription(QString::fromUtf8(
      "Двенадцать рас; худшие значения отмечены звёздочкой. Выбор строки показывает расу на "
      "карте. Ctrl+C копирует."));
  raceTable_->setModel(sorted_);
  raceTable_->setItemDelegate(new CellTextDelegate(raceTable_));
  raceTable_->setSortingEnabled(true);
  raceTable_->sortByColumn(0, Qt::AscendingOrder);
  raceTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  raceTable_->verticalHeader()->hide();

  spreadTable_ = new QTableView(this);
  spreadTable_->setObjectName(QStringLiteral("SpreadTable"));
  spreadTable_->setAccessibleName(QString::fromUtf8("Разброс показателей"));
  spreadTable_->setAccessibleDescription(QString::fromUtf8(
      "Наименьшее и наибольшее значение, разброс и разброс в процентах от среднего, по "
      "столбцам таблицы рас"));
  spreadTable_->setModel(spreads_);
  spreadTable_->setItemDelegate(new CellTextDelegate(spreadTable_));
  spreadTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  spreadTable_->verticalHeader()->hide();
  // Its columns are those of the race table right above it, which names them.
  spreadTable_->horizontalHeader()->hide();
  // Without bars of its own the spread table cannot be moved apart from the race table by dragging
  // one; its position across is set by the link in LinkTables.
  spreadTable_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  spreadTable_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// The map-wide counts and the note of placements without spacing.
void FiguresTable::BuildLabels() {
  countsLabel_ = new WrappedLabel(this);
  countsLabel_->setObjectName(QStringLiteral("MapCounts"));
  countsLabel_->setAccessibleName(QString::fromUtf8("Показатели карты"));
  countsLabel_->setWordWrap(true);
  // Rich text is needed for the bold score, so ShowCounts has to escape the texts it puts in.
  countsLabel_->setTextFormat(Qt::RichText);
  countsLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  unspacedLabel_ = new QLabel(this);
  unspacedLabel_->setAccessibleName(QString::fromUtf8("Размещение без интервала"));
  QFont bold = unspacedLabel_->font();
  bold.setBold(true);
  unspacedLabel_->setFont(bold);
}

// R, the score's choice and "Все столбцы"; the labels of the first two.
std::pair<QLabel*, QLabel*> FiguresTable::BuildChoices() {
  auto* radiusLabel = new QLabel(QString::fromUtf8("Радиус R:"), this);
  radiusBox_ = new QDoubleSpinBox(this);
  radiusBox_->setAccessibleName(QString::fromUtf8("Радиус R"));
  radiusBox_->setAccessibleDescription(
      QString::fromUtf8("Радиус вокруг родины, в котором считаются свободные планеты"));
  radiusBox_->setDecimals(2);
  // The lower end is the smallest step that two decimals can show, which keeps R above zero.
  radiusBox_->setRange(0.01, 1e9);
  radiusBox_->setValue(kDefaultRadius);
  // Reports a typed radius once, when it is finished with Enter or by leaving the box. Otherwise
  // typing 150 would ask for figures at 1, 15 and 150.
  radiusBox_->setKeyboardTracking(false);
  radiusLabel->setBuddy(radiusBox_);
  connect(radiusBox_, &QDoubleSpinBox::valueChanged, this, [this](double value) {
    // SetFigures sets the box to the radius of the figures it was given. filling_ keeps that from
    // being reported as a choice of the user, which would ask for the figures again.
    if (!filling_) emit RadiusChanged(value);
  });
  allColumnsBox_ = new QCheckBox(QString::fromUtf8("Все столбцы"), this);
  allColumnsBox_->setObjectName(QStringLiteral("AllColumns"));
  allColumnsBox_->setAccessibleName(QString::fromUtf8("Все столбцы"));
  allColumnsBox_->setToolTip(QString::fromUtf8(
      "Показать и расу ближайшей родины, свободные в R каждого вида отдельно и их размер"));
  connect(allColumnsBox_, &QCheckBox::toggled, this, &FiguresTable::ShowAllColumns);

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
  // Connected only after the items are added, because adding the first one changes the current
  // index from -1 to 0 and would report a choice nobody made.
  connect(scoreByBox_, &QComboBox::currentIndexChanged, this, [this] {
    const ScoreBy by = CurrentScoreBy();
    figures_.scoreBy = by;
    // The score is worked out from the figures at hand, so a new choice needs no new figures, only
    // the counts shown again.
    figures_.balanceScore = BalanceScore(figures_, by);
    ShowCounts();
    emit ScoreByChanged(by);
  });
  return {radiusLabel, scoreByLabel};
}

// Row heights, the spread table following the race table, the chosen race, copying.
void FiguresTable::LinkTables() {
  // Rows as high as their text, so that the twelve races fit in little room; each table as
  // large as its cells where the window has the room (12 rows, 4 rows).
  for (QTableView* table : {raceTable_, spreadTable_}) {
    // Clear uses this row height to reserve room for the spread rows, so it has to be set before
    // the first Clear.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 3);
    table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    table->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  }
  // The spread table's columns follow the race table's, also when it scrolls.
  connect(raceTable_->horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int column, int, int width) { spreadTable_->setColumnWidth(column, width); });
  // The sort arrow takes room only in the sorted column, so the widths change when the arrow
  // moves.
  connect(raceTable_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
          [this] { FitColumns(); });
  // The spread table's bar is never shown but still holds its position, so setting its value
  // scrolls the table.
  connect(raceTable_->horizontalScrollBar(), &QScrollBar::valueChanged,
          spreadTable_->horizontalScrollBar(), &QScrollBar::setValue);
  // Whether the columns fit is known once the table is laid out at its width.
  connect(raceTable_->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
          [this] { FitHeights(); });
  // setModel gives a view a new selection model, so this link holds only if the model was set
  // before and is not replaced later.
  connect(raceTable_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // Reports the race by its number, whatever the sort: source row 4 is race 5. No
            // current row is reported as 0.
            emit RaceChosen(current.isValid() ? sorted_->mapToSource(current).row() + 1 : 0);
          });

  // Ctrl+C reaches a table as a key press (the view takes the shortcut for itself); the
  // context menu offers the same.
  for (QTableView* table : {raceTable_, spreadTable_}) {
    table->installEventFilter(this);
    auto* copy = new QAction(QString::fromUtf8("Копировать"), table);
    copy->setShortcut(QKeySequence::Copy);
    // Each table has a copy action with the same key. Tied to its own widget, the key does not
    // become ambiguous between the two.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, [this] { CopyToClipboard(); });
    table->addAction(copy);
    table->setContextMenuPolicy(Qt::ActionsContextMenu);
  }
}

void FiguresTable::LayOut(QLabel* radiusLabel, QLabel* scoreByLabel) {
  auto* radiusRow = new QHBoxLayout;
  radiusRow->addWidget(radiusLabel);
  radiusRow->addWidget(radiusBox_);
  radiusRow->addSpacing(8);
  radiusRow->addWidget(scoreByLabel);
  radiusRow->addWidget(scoreByBox_);
  radiusRow->addSpacing(12);
  radiusRow->addWidget(allColumnsBox_);
  radiusRow->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addLayout(radiusRow);
  layout->addWidget(raceTable_);
  layout->addWidget(spreadTable_);
  layout->addWidget(unspacedLabel_);
  layout->addWidget(countsLabel_);
  layout->addStretch(1);
  // Qt sets the tab order in pairs, so the list is linked neighbour to neighbour: five widgets
  // make four links.
  const std::vector<QWidget*> order = TabOrder();
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

std::vector<QWidget*> FiguresTable::TabOrder() const {
  return {radiusBox_, scoreByBox_, allColumnsBox_, raceTable_, spreadTable_};
}

ScoreBy FiguresTable::CurrentScoreBy() const {
  // The item data holds the enum value as an int, so the choice does not depend on the order of
  // the items or on their titles.
  return static_cast<ScoreBy>(scoreByBox_->currentData().toInt());
}

// Shows a new map, or none if the map is null. The choice in the score box wins over the one that
// came with the figures, and the balance score is worked out anew for it.
void FiguresTable::SetFigures(std::shared_ptr<const Map> map, MapFigures figures) {
  ReserveWidth(0);
  map_ = std::move(map);
  figures_ = std::move(figures);
  figures_.scoreBy = CurrentScoreBy();
  figures_.balanceScore = BalanceScore(figures_, figures_.scoreBy);
  // The copy has these figures laid out already when WidthFor was asked of this map with the
  // choices as they are.
  const bool measured = MeasuredInView();
  // A measure that does not fit is dropped now, while one that fits must live on until FitColumns
  // has taken its widths.
  if (!measured) measured_.reset();
  {
    const ColumnsBlocker columns(*this);
    if (measured) {
      model_->TakeFiguresOf(*copy_->model_);
    } else {
      model_->SetFigures(map_, figures_);
    }
    filling_ = true;
    // The box rounds to two decimals and clamps to its range; figures_ keeps the radius it came
    // with.
    radiusBox_->setValue(figures_.radius);
    // R can be changed only for a map whose clusterSize is not set.
    radiusBox_->setEnabled(map_ && !map_->clusterSize);
    scoreByBox_->setEnabled(map_ != nullptr);
    filling_ = false;
    if (measured) {
      TakeSpreadsOf(*copy_);
    } else {
      ShowSpreads();
    }
    // Comes after the spreads, since ColumnWidths takes its number of columns from the spread
    // model and measures its cells too.
    ShowAllColumns(allColumnsBox_->isChecked());
  }
  // ShowAllColumns fitted the columns and laid the tables out; without a map it stops before.
  if (!map_) LayOutTables();
  // Not before the columns are fitted: FitColumns reads measured_ to use the widths found in the
  // copy.
  ForgetMeasure();
  // Last: a note shown lays the window out at once, which is best done once the tables'
  // columns and heights are set.
  ShowCounts();
}

// Goes back to the state without a map. The choices in the boxes stay as they are and hold for the
// next map.
void FiguresTable::Clear() {
  ReserveWidth(0);
  ForgetMeasure();
  map_.reset();
  figures_ = MapFigures{};
  model_->Clear();
  spreads_->clear();
  countsLabel_->setText(QString::fromUtf8("Карты нет."));
  unspacedLabel_->hide();
  radiusBox_->setEnabled(false);
  scoreByBox_->setEnabled(false);
  // The room of the four spread rows is kept, so that the tables stay where they are.
  spreadTable_->setFixedHeight(4 * spreadTable_->verticalHeader()->defaultSectionSize() +
                               2 * spreadTable_->frameWidth());
}

// Measures without changing what is shown: all the layout happens in the copy, and this table only
// keeps the result in measured_. The caller may then pass the same map to SetFigures, which takes
// the work over.
int FiguresTable::WidthFor(const std::shared_ptr<const Map>& map, const MapFigures& figures) {
  FiguresTable& copy = *copy_;
  copy.setFont(font());
  // The counts count only while they stand in this panel (the window puts them elsewhere).
  copy.countsLabel_->setHidden(countsLabel_->parentWidget() != this);
  // The choices are handed over before the figures, so that the copy hides, sorts and fits its
  // columns just as this table would.
  copy.allColumnsBox_->setChecked(allColumnsBox_->isChecked());
  const QHeaderView* header = raceTable_->horizontalHeader();
  copy.raceTable_->horizontalHeader()->setSortIndicator(header->sortIndicatorSection(),
                                                        header->sortIndicatorOrder());
  copy.scoreByBox_->setCurrentIndex(scoreByBox_->currentIndex());
  copy.SetFigures(map, figures);
  // The copy's columns as fitted, for SetFigures to take with the copy's figures.
  std::vector<int> widths(copy.spreads_->columnCount(), -1);
  // Hidden columns keep -1, the same sign that ColumnWidths uses, and FitColumns skips them.
  for (int c = 0; c < static_cast<int>(widths.size()); ++c) {
    if (!copy.raceTable_->isColumnHidden(c)) widths[c] = copy.raceTable_->columnWidth(c);
  }
  // The choices are kept with the widths. If the font, the sort, the score or the shown columns
  // change before SetFigures, the measure no longer matches and is not used.
  measured_ = Measured{map, ChoicesNow(), std::move(widths)};
  return copy.sizeHint().width();
}

void FiguresTable::ForgetMeasure() {
  measured_.reset();
  // The measure itself holds the map only weakly; it is the copy's figures that keep it alive.
  if (copy_ && copy_->HasFigures()) copy_->Clear();  // lets the map go
}

// Moves the items themselves, with their texts, tooltips and alignment. A taken item belongs to no
// model until it is put into this one.
void FiguresTable::TakeSpreadsOf(FiguresTable& other) {
  spreads_->clear();
  const int columns = other.spreads_->columnCount();
  spreads_->setColumnCount(columns);
  for (int c = 0; c < columns; ++c) {
    // The number of columns was read beforehand, and taking a header item leaves the numbering of
    // the others as it was.
    spreads_->setHorizontalHeaderItem(c, other.spreads_->takeHorizontalHeaderItem(c));
  }
  while (other.spreads_->rowCount() > 0) spreads_->appendRow(other.spreads_->takeRow(0));
}

// Sets a floor under the width of the size hint, not a minimum size. SetFigures and Clear take it
// back to 0, so it has to be set again after either. An unchanged width causes no new layout.
void FiguresTable::ReserveWidth(int width) {
  if (width == reservedWidth_) return;
  reservedWidth_ = width;
  updateGeometry();
}

QSize FiguresTable::sizeHint() const {
  const QSize hint = QWidget::sizeHint();
  return {std::max(hint.width(), reservedWidth_), hint.height()};
}

void FiguresTable::ShowAllColumns(bool all) {
  // If the box has to change, its signal runs this whole method once before the rest runs again;
  // the second pass finds the columns in place already.
  if (allColumnsBox_->isChecked() != all) allColumnsBox_->setChecked(all);  // comes back here
  const int kinds = model_->KindsColumn();
  // Without a map there is no folded column and nothing to show or hide.
  if (kinds < 0) return;
  // The kinds' column stands after the uninhabited count.
  const auto& columns = model_->Columns();
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    if (columns[c].key != InfoOf(Figure::kUninhabited).key) continue;
    for (QTableView* table : {raceTable_, spreadTable_}) {
      QHeaderView* header = table->horizontalHeader();
      // Moves only the visual place: with the uninhabited count at visual 11 the kinds go to 12.
      // The logical numbers stay, so the models and the lists of widths still match. On a later
      // call the section is already there and does not move.
      header->moveSection(header->visualIndex(kinds), header->visualIndex(c) + 1);
    }
  }
  for (int c = 0; c <= kinds; ++c) {
    // The folded column and the separate kinds take turns: the first is hidden when all columns
    // are shown, the others when they are not.
    const bool hidden = c == kinds ? all : !all && model_->IsDetail(c);
    raceTable_->setColumnHidden(c, hidden);
    spreadTable_->setColumnHidden(c, hidden);
  }
  FitColumns();
}

// Brings the columns of both tables to the same widths, either those found in the copy or newly
// worked out, and then fits the heights.
void FiguresTable::FitColumns() {
  const std::vector<int> widths = MeasuredInView() ? measured_->widths : ColumnWidths();
  {
    const ColumnsBlocker columns(*this);
    for (int c = 0; c < static_cast<int>(widths.size()); ++c) {
      if (widths[c] < 0) continue;
      raceTable_->setColumnWidth(c, widths[c]);
      // The spread table gets each width directly here and does not depend on the link from the
      // race table's header.
      spreadTable_->setColumnWidth(c, widths[c]);
    }
  }
  LayOutTables();
}

// Gives the width of each column by logical number, or -1 for a hidden one. It needs the model and
// the spreads filled: an empty spread model gives an empty list.
std::vector<int> FiguresTable::ColumnWidths() const {
  // The header's own fit keeps room for the sort arrow in every column; here only the sorted
  // column has it, so that the short table stays narrow.
  const QHeaderView* header = raceTable_->horizontalHeader();
  const QFontMetrics metrics(header->font());
  const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  const int arrow = header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
  std::vector<int> widths(spreads_->columnCount(), -1);
  for (int c = 0; c < spreads_->columnCount(); ++c) {
    // A hidden column is fitted when it is shown.
    if (raceTable_->isColumnHidden(c)) continue;
    const QString title = model_->headerData(c, Qt::Horizontal).toString();
    int width = metrics.horizontalAdvance(title) + margin + 4;
    // For a title 40 wide and a header margin of 4, `margin` is 8 and the column needs 40 + 8 + 4
    // = 52. With an arrow of 16 it needs 52 + 16 + 4 = 72.
    if (header->sortIndicatorSection() == c) width += arrow + margin / 2;
    // (QTableView's own fit of the cells, public through its base.)
    for (const QAbstractItemView* table : {raceTable_, spreadTable_}) {
      // The widest of the title, the race cells and the spread cells wins, as both tables share
      // the column.
      width = std::max(width, table->sizeHintForColumn(c));
    }
    widths[c] = width;
  }
  return widths;
}

// True only once map_ is the measured map and the choices are still the same. While the old map is
// shown after WidthFor, this is false, so a sort or a toggle then works out its own widths.
bool FiguresTable::MeasuredInView() const {
  return measured_ && measured_->map.lock() == map_ && measured_->choices == ChoicesNow();
}

// Everything the widths depend on besides the map and its figures. A new setting that changes a
// width has to be added here, or stale widths would be taken.
FiguresTable::Choices FiguresTable::ChoicesNow() const {
  const QHeaderView* header = raceTable_->horizontalHeader();
  return {allColumnsBox_->isChecked(), header->sortIndicatorSection(),
          header->sortIndicatorOrder(), scoreByBox_->currentIndex(), font()};
}

FiguresTable::ColumnsBlocker::ColumnsBlocker(FiguresTable& table)
    : race_(table.raceTable_->horizontalHeader()),
      spread_(table.spreadTable_->horizontalHeader()) {}

void FiguresTable::LayOutTables() {
  for (QTableView* table : {raceTable_, spreadTable_}) table->doItemsLayout();
  FitHeights();
}

void FiguresTable::FitHeights() {
  // The spread table is exactly as high as its rows. With four rows of 18 and a frame of 1 that is
  // 4 * 18 + 2 = 74, the same as Clear reserves.
  spreadTable_->setFixedHeight(spreadTable_->verticalHeader()->length() +
                               2 * spreadTable_->frameWidth());
  // The race table at most its rows and header, and the scroll bar across when the columns
  // take more than its width (all columns, or a narrow window with wide figures): without
  // that room the last row would hide behind the bar and a scroll bar down would come too.
  const QScrollBar* bar = raceTable_->horizontalScrollBar();
  // The bar's maximum is above 0 only when the columns overflow. With all columns chosen the room
  // is kept in any case.
  const bool across = allColumnsBox_->isChecked() || bar->maximum() > 0;
  // For a header of 20, twelve rows of 18 and a frame of 1 this gives 20 + 216 + 2 = 238, and 252
  // with a bar of 14. It is an upper limit only; in a low window the table may be smaller and
  // scroll.
  raceTable_->setMaximumHeight(raceTable_->horizontalHeader()->sizeHint().height() +
                               raceTable_->verticalHeader()->length() +
                               2 * raceTable_->frameWidth() +
                               (across ? bar->sizeHint().height() : 0));
}

void FiguresTable::SelectRace(int race) {
  // Any number that is not a race, such as 0, means no race. The current index is cleared along
  // with the selection, so the link in LinkTables reports 0 if there was a current row.
  if (race < 1 || race > kRaceCount || !map_) {
    raceTable_->clearSelection();
    raceTable_->selectionModel()->clearCurrentIndex();
    return;
  }
  const QModelIndex index = sorted_->mapFromSource(model_->index(race - 1, 0));
  // Setting the current index also emits RaceChosen when the row changes, so a receiver that calls
  // back here should be ready for that; the same row again reports nothing.
  raceTable_->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  raceTable_->scrollTo(index);
}

// Fills the spread model column for column like the race model, the folded one included, since
// widths, hiding and moves use the same logical numbers in both. It therefore needs model_ to hold
// the new figures already.
void FiguresTable::ShowSpreads() {
  spreads_->clear();
  if (!map_) return;
  const auto rows = SpreadRows(figures_);
  const auto& columns = model_->Columns();
  // Short names for the rows; the cells show the value alone, its race in the tooltip.
  const char* names[] = {"Мин.", "Макс.", "Разброс", "Разброс %"};
  spreads_->setColumnCount(model_->columnCount());
  for (int c = 0; c < model_->columnCount(); ++c) {
    auto* title = new QStandardItem(model_->headerData(c, Qt::Horizontal).toString());
    title->setData(model_->headerData(c, Qt::Horizontal, kFullTitleRole), kFullTitleRole);
    spreads_->setHorizontalHeaderItem(c, title);
  }
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    QList<QStandardItem*> items;
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
      const QString full = Utf8(rows[r][c]);
      QString shown = c == 0 ? QString::fromUtf8(names[r]) : full;
      const FigureSpread* spread = columns[c].kind == FigureColumn::Kind::kFigure
                                       ? SpreadOf(figures_, columns[c].figure)
                                       : nullptr;
      // Only the first two rows, lowest and highest, are shortened to the bare value. The other
      // rows, and figures without a spread, show the full text.
      if (spread && r < 2) {
        shown = Utf8(RealToText(r == 0 ? spread->lowest : spread->highest,
                                InfoOf(columns[c].figure).decimals));
      }
      auto* item = new QStandardItem(shown);
      // Copying and screen readers get the full text even where the cell shows less.
      item->setData(full, kCopyTextRole);
      if (shown != full) item->setToolTip(full);
      item->setData(full, Qt::AccessibleTextRole);
      item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                    : Qt::AlignRight | Qt::AlignVCenter);
      items << item;
    }
    items << new QStandardItem();  // under the kinds
    spreads_->appendRow(items);
  }
}

void FiguresTable::ShowCounts() {
  if (!map_) return;
  // The balance score first, in bold; the radius is in its box already.
  QString score, scoreBy;
  QStringList parts;
  for (const MapWideLine& line : MapWideLines(figures_)) {
    // Escaped before any tag is added, so that a character such as < in a title or value shows as
    // itself and the bold tags stay tags.
    const QString text = (Utf8(line.title) + ": " + Utf8(line.value)).toHtmlEscaped();
    if (line.key == "balance_score") {
      score = "<b>" + text + "</b>";
    } else if (line.key == "score_by") {
      scoreBy = text;
    } else if (line.key != "radius") {
      parts << text;
    }
  }
  // Prepending in this order puts the score first and what it is scored by second, wherever the
  // two stood among the lines.
  if (!scoreBy.isEmpty()) parts.prepend(scoreBy);
  if (!score.isEmpty()) parts.prepend(score);
  countsLabel_->setText(parts.join(QString::fromUtf8(" · ")));
  // A missing count is taken as 0, and the note is then hidden.
  const std::int64_t unspaced = figures_.mapWide.unspaced.value_or(0);
  unspacedLabel_->setText(Utf8(UnspacedMessage(unspaced)));
  unspacedLabel_->setVisible(unspaced > 0);
}

// What is copied depends on the selection: that of the race table if there is one, else that of
// the spread table, else everything. Without a map the text is empty.
QString FiguresTable::CopyText() const {
  if (!map_) return {};
  // Counts columns_ alone, so a copy of the whole table leaves out the folded column, whose
  // numbers stand in the separate kinds anyway.
  const int figureColumns = static_cast<int>(model_->Columns().size());
  if (raceTable_->selectionModel()->hasSelection()) {
    return ViewText(raceTable_, false, figureColumns);
  }
  if (spreadTable_->selectionModel()->hasSelection()) {
    return ViewText(spreadTable_, false, figureColumns);
  }
  // The race rows keep the order of the present sort, hidden columns are included, and the spread
  // rows and the map-wide lines follow.
  QString text =
      ViewText(raceTable_, true, figureColumns) + Utf8(TabSeparated(SpreadRows(figures_))) + '\n';
  for (const MapWideLine& line : MapWideLines(figures_)) {
    text += Utf8(line.title) + '\t' + Utf8(line.value) + '\n';
  }
  return text;
}

bool FiguresTable::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    CopyToClipboard();
    // Ends the key press here. Passed on, it would reach the view's own copy, which takes the
    // current cell alone.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void FiguresTable::CopyToClipboard() const { QApplication::clipboard()->setText(CopyText()); }

}  // namespace quarnel
