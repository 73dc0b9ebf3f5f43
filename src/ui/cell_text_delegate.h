// Paints the cells of an item view as the style paints them, with each cell's text laid out
// once and kept: the style lays a cell's text out afresh several times at every paint, and the
// figures' tables are painted again and again.
#pragma once

#include <QFont>
#include <QString>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <memory>
#include <unordered_map>
#include <vector>

namespace quarnel {

// A cell of one line of text (no icon, no check box, not being edited, without the focus)
// whose text fits its width is painted from a kept layout: the style paints the cell
// without its text, then the text is drawn where and as the style would draw it. Every
// other cell, and every cell under a style other than Qt's Fusion or Windows (whose cells'
// text the kept layouts repeat), is painted by QStyledItemDelegate itself, which stays the
// reference.
class CellTextDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

  // How many texts are kept laid out now.
  int Kept() const { return keptCount_; }
  // How many laid-out texts are kept at most; past that the kept ones are dropped.
  static constexpr int kMostKept = 2048;

 private:
  // One text laid out in a width, in a font, with the cell's alignment and wrapping.
  struct Laid {
    QFont font;
    int width = 0;
    int alignment = 0;
    bool wrap = false;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    std::unique_ptr<QTextLayout> layout;
    bool fits = false;  // one line, no wider than the width
  };

  // The kept layout of the cell's text in textWidth, laid out now when none is kept.
  const Laid& LaidOut(const QStyleOptionViewItem& option, int textWidth) const;

  mutable std::unordered_map<QString, std::vector<Laid>> kept_;  // by text
  mutable int keptCount_ = 0;
};

}  // namespace quarnel
