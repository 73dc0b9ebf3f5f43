// Paints the cells of an item view as the style paints them, and gives their size hints, with
// each cell's text laid out once and kept: the style lays a cell's text out afresh several
// times at every paint and every size hint, and the figures' tables are fitted and painted
// again and again.
#pragma once

#include <QFont>
#include <QString>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quarnel {

// A cell of one line of text, left to right (no icon, no check box, not being edited, without
// the focus, no size of its own in the model) is painted from a kept layout: the style paints
// the cell without its text, then the text is drawn where and as the style would draw it, when
// it fits the cell; its size hint is the style's for the cell without its text, widened by the
// text's. Every other cell, and every cell under a style other than Qt's Fusion or Windows
// (whose cells' text the kept layouts repeat), is painted and measured by QStyledItemDelegate
// itself, which stays the reference.
class CellTextDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // From now on the texts are kept with those of `other`, for both: one laying a text out
  // spares the other the work.
  void KeepWith(const CellTextDelegate& other) { kept_ = other.kept_; }

  // How many texts are kept laid out now, and how many cells were painted from them so far.
  int Kept() const { return kept_->count; }
  int PaintedFromKept() const { return paintedFromKept_; }
  // How many laid-out texts are kept at most; past that the kept ones are dropped.
  static constexpr int kMostKept = 2048;

 private:
  // One text laid out on one line, left-aligned, in a font.
  struct Laid {
    QFont font;
    std::unique_ptr<QTextLayout> layout;
    qreal width = 0;     // the text's natural width (its last glyph's overhang in)
    qreal advance = 0;   // how far its glyphs advance
    int height = 0;      // the line's height, rounded up
    bool oneLine = false;
  };

  // The cell's option as the style gets it, when the kept layouts can paint and measure the
  // cell (else nullopt): its style in *style.
  std::optional<QStyleOptionViewItem> PlainCell(const QStyleOptionViewItem& option,
                                                const QModelIndex& index,
                                                const QStyle** style) const;
  // The kept layout of the text in the font, laid out now when none is kept.
  const Laid& LaidOut(const QString& text, const QFont& font) const;

  struct KeptTexts {
    std::unordered_map<QString, std::vector<Laid>> byText;
    int count = 0;
  };
  std::shared_ptr<KeptTexts> kept_ = std::make_shared<KeptTexts>();
  mutable int paintedFromKept_ = 0;
};

}  // namespace quarnel
