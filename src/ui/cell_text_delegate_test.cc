#include "ui/cell_text_delegate.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QItemSelectionModel>
#include <QPixmap>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/analysis.h"
#include "map/map.h"
#include "testing/map_builder.h"
#include "ui/figures_table.h"

namespace quarnel {
namespace {

// The view's cells as painted now.
QImage Cells(QTableView& view) { return view.viewport()->grab().toImage(); }

// What the view's delegate gives its columns and rows to fit them.
// (QTableView's fit of the cells, public through its base, as the figures table fits them.)
std::vector<int> Fits(const QTableView& view) {
  const QAbstractItemView& cells = view;
  std::vector<int> fits;
  for (int c = 0; c < view.model()->columnCount(); ++c) fits.push_back(cells.sizeHintForColumn(c));
  for (int r = 0; r < view.model()->rowCount(); ++r) fits.push_back(cells.sizeHintForRow(r));
  return fits;
}

// The cells painted and fitted by the plain delegate, then by a CellTextDelegate twice
// (laying the texts out, then from the kept layouts): the same pixels and sizes each time;
// at least `fromKept` cells of a paint from the kept layouts.
void ExpectAsThePlainDelegate(QTableView& view, const std::string& what, int fromKept) {
  SCOPED_TRACE(what);
  QAbstractItemDelegate* own = view.itemDelegate();
  QStyledItemDelegate plain;
  view.setItemDelegate(&plain);
  const QImage painted = Cells(view);
  const std::vector<int> fitted = Fits(view);
  CellTextDelegate kept;
  view.setItemDelegate(&kept);
  EXPECT_EQ(Fits(view), fitted) << "laid out";
  EXPECT_TRUE(Cells(view) == painted) << "kept";
  EXPECT_GE(kept.PaintedFromKept(), fromKept) << "cells painted from kept layouts";
  CellTextDelegate fresh;  // painted first, fitted from its layouts
  view.setItemDelegate(&fresh);
  EXPECT_TRUE(Cells(view) == painted) << "laid out";
  EXPECT_EQ(Fits(view), fitted) << "kept";
  view.setItemDelegate(own);
}

enum class Extra { kNone, kIcon, kCheck, kGrey };

TEST(CellTextDelegateTest, PaintsEveryCellAsTheStyleDoes) {
  const struct {
    const char* text;
    Qt::Alignment alignment;
    bool bold = false;
    Extra extra = Extra::kNone;
  } cases[] = {
      {"1234", Qt::AlignRight | Qt::AlignVCenter},
      {"Race001", Qt::AlignLeft | Qt::AlignVCenter},
      {"12.50 *", Qt::AlignRight | Qt::AlignVCenter, true},
      {"—", Qt::AlignHCenter | Qt::AlignVCenter},
      {"1·2·3·2·5", Qt::AlignRight | Qt::AlignTop},
      {"Свободных в R по видам, очень длинный текст", Qt::AlignLeft | Qt::AlignVCenter},
      {"две\nстроки", Qt::AlignLeft | Qt::AlignVCenter},
      {"значок", Qt::AlignLeft | Qt::AlignVCenter, false, Extra::kIcon},
      {"флажок", Qt::AlignLeft | Qt::AlignVCenter, false, Extra::kCheck},
      {"серый", Qt::AlignRight | Qt::AlignVCenter, false, Extra::kGrey},
      {"", Qt::AlignLeft | Qt::AlignVCenter},
  };
  QStandardItemModel model;
  for (const auto& c : cases) {
    QList<QStandardItem*> row;
    for (int column = 0; column < 3; ++column) {
      auto* item = new QStandardItem(QString::fromUtf8(c.text));
      item->setTextAlignment(c.alignment);
      QFont font = item->font();
      font.setBold(c.bold);
      item->setFont(font);
      if (c.extra == Extra::kIcon) {
        item->setIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning));
      }
      if (c.extra == Extra::kCheck) item->setCheckable(true);
      if (c.extra == Extra::kGrey) item->setBackground(Qt::lightGray);
      row << item;
    }
    model.appendRow(row);
  }
  QTableView view;
  view.setModel(&model);
  QPalette palette = view.palette();  // a text colour of its own, not the window text's
  palette.setColor(QPalette::Text, QColor(20, 40, 160));
  view.setPalette(palette);
  view.resize(520, 360);
  view.setColumnWidth(0, 300);  // every text fits
  view.setColumnWidth(1, 40);   // most are elided
  view.show();
  // Of the wide column's eleven cells six are plain and fit (the third column's too).
  ExpectAsThePlainDelegate(view, "as they are", 2 * 6);
  view.selectionModel()->select(model.index(2, 0),
                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
  view.selectionModel()->setCurrentIndex(model.index(0, 0), QItemSelectionModel::NoUpdate);
  view.setFocus();
  ExpectAsThePlainDelegate(view, "a row selected, a current cell", 2 * 6 - 2);
  view.setEnabled(false);
  ExpectAsThePlainDelegate(view, "disabled", 2 * 6);
}

// The race table with a map's figures: the numbers, the worst values in bold, a race chosen.
TEST(CellTextDelegateTest, PaintsTheRaceTableAsTheStyleDoes) {
  auto map = std::make_shared<Map>();
  map->size = 100;
  for (int race = 1; race <= kRaceCount; ++race) {
    testing::AddPlanet(*map, race, "HW-0100-" + std::to_string(race), 7 * race, 50 + race % 3);
  }
  testing::AddPlanet(*map, 0, "S-0100-90", 25, 48, 2000, 1.5);
  testing::AddPlanet(*map, 0, "R-0100-91", 60, 55, 100, 20);
  FiguresTable table;
  table.SetFigures(map, ComputeFigures(*map, 25));
  table.resize(900, 500);
  table.show();
  // Every cell in view fits its fitted column.
  const auto inView = [](const QTableView* view) {
    int columns = 0;
    for (int c = 0; c < view->model()->columnCount(); ++c) columns += !view->isColumnHidden(c);
    return columns * view->model()->rowCount();
  };
  ExpectAsThePlainDelegate(*table.RaceTable(), "the short table", inView(table.RaceTable()));
  table.SelectRace(3);
  table.ShowAllColumns(true);
  ExpectAsThePlainDelegate(*table.RaceTable(), "all columns, a race chosen",
                           inView(table.RaceTable()) / 2);  // some scrolled out of view
  ExpectAsThePlainDelegate(*table.SpreadTable(), "the spreads",
                           inView(table.SpreadTable()) / 2);
}

}  // namespace
}  // namespace quarnel
