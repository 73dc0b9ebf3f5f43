#include "ui/cell_text_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTextLine>
#include <QTextOption>
#include <QtMath>
#include <cstring>
#include <optional>

namespace quarnel {
namespace {

// The styles whose cells' text is drawn by the common style's item painting, which the kept
// layouts repeat; any other style paints its cells itself.
bool DrawsTextAsTheCommonStyle(const QStyle* style) {
  const char* name = style->metaObject()->className();
  return std::strcmp(name, "QFusionStyle") == 0 || std::strcmp(name, "QWindowsStyle") == 0;
}

// A cell the kept layouts can paint: text alone, on one line, left to right, not edited,
// without the focus frame (drawn over the text's place).
bool IsPlainTextCell(const QStyleOptionViewItem& option) {
  constexpr auto kOthers = QStyleOptionViewItem::HasCheckIndicator |
                           QStyleOptionViewItem::HasDecoration;
  const QString& text = option.text;
  return (option.features & QStyleOptionViewItem::HasDisplay) && !(option.features & kOthers) &&
         !(option.state & (QStyle::State_Editing | QStyle::State_HasFocus)) &&
         option.direction == Qt::LeftToRight && !text.isEmpty() && !text.back().isSpace() &&
         !text.contains(QChar::LineSeparator) && !text.contains(u'\n');
}

// The style's margin of a cell's text on either side.
int TextMargin(const QStyle* style, const QWidget* widget) {
  return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
}

// Where the style starts a line whose glyphs advance by `advance` across a place `width`
// wide, for the cell's horizontal alignment, in 64ths of a pixel as the text engine counts
// (nullopt for an alignment the kept layouts leave to the style).
std::optional<qint64> LineStart(Qt::Alignment alignment, int width, qreal advance) {
  // (visualAlignment marks left and right as absolute, which changes nothing left to right.)
  const Qt::Alignment across = QStyle::visualAlignment(Qt::LeftToRight, alignment) &
                               Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute;
  const qint64 free = qint64{width} * 64 - qRound64(advance * 64);
  if (across == Qt::AlignLeft || across == 0) return 0;
  if (across == Qt::AlignRight) return free;
  if (across == Qt::AlignHCenter) return free / 2;
  return std::nullopt;
}

}  // namespace

const CellTextDelegate::Laid& CellTextDelegate::LaidOut(const QString& text,
                                                        const QFont& font) const {
  std::vector<Laid>& laid = kept_->byText[text];
  for (const Laid& l : laid) {
    if (l.font == font) return l;
  }
  if (kept_->count >= kMostKept) {
    kept_->byText.clear();
    kept_->count = 0;
    return LaidOut(text, font);
  }
  Laid made;
  made.font = font;
  made.layout = std::make_unique<QTextLayout>(text, font);
  QTextOption left;
  left.setWrapMode(QTextOption::ManualWrap);
  left.setTextDirection(Qt::LeftToRight);
  left.setAlignment(Qt::AlignLeft);
  made.layout->setTextOption(left);
  made.layout->setCacheEnabled(true);  // the shaped glyphs stay for every paint
  made.layout->beginLayout();
  QTextLine line = made.layout->createLine();
  if (line.isValid()) {
    line.setLineWidth(1 << 20);  // wide enough for any cell, and left-aligned in it
    line.setPosition(QPointF(0, 0));
    made.width = line.naturalTextWidth();
    made.advance = line.horizontalAdvance();
    made.height = qCeil(line.height());
    made.oneLine = line.textLength() == text.size() && !made.layout->createLine().isValid();
  }
  made.layout->endLayout();
  ++kept_->count;
  laid.push_back(std::move(made));
  return laid.back();
}

std::optional<QStyleOptionViewItem> CellTextDelegate::PlainCell(const QStyleOptionViewItem& option,
                                                                const QModelIndex& index,
                                                                const QStyle** style) const {
  if (index.data(Qt::SizeHintRole).isValid()) return std::nullopt;
  QStyleOptionViewItem cell = option;
  initStyleOption(&cell, index);
  *style = cell.widget ? cell.widget->style() : QApplication::style();
  if (!DrawsTextAsTheCommonStyle(*style) || !IsPlainTextCell(cell)) return std::nullopt;
  return cell;
}

void CellTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  const QStyle* style = nullptr;
  const std::optional<QStyleOptionViewItem> cell = PlainCell(option, index, &style);
  if (!cell) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionViewItem bare = *cell;
  bare.text.clear();
  const int margin = TextMargin(style, cell->widget);
  const QRect place = style->subElementRect(QStyle::SE_ItemViewItemText, &bare, cell->widget)
                          .adjusted(margin, 0, -margin, 0);
  const Laid& laid = LaidOut(cell->text, cell->font);
  const std::optional<qint64> start = LineStart(cell->displayAlignment, place.width(), laid.advance);
  // What the style would elide, and what it would align otherwise, it paints itself.
  if (!laid.oneLine || laid.width > place.width() || !start) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // The cell as the style paints it without its text (its background, the selection) ...
  style->drawControl(QStyle::CE_ItemViewItem, &bare, painter, cell->widget);
  // ... and the text in the style's pen and at its place: the line's height centred (or
  // aligned) in the text's place, its start across it by the alignment.
  QPalette::ColorGroup group =
      (cell->state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
  if (group == QPalette::Normal && !(cell->state & QStyle::State_Active)) {
    group = QPalette::Inactive;
  }
  const QRect lines = QStyle::alignedRect(Qt::LayoutDirectionAuto, cell->displayAlignment,
                                          QSize(place.width(), laid.height), place);
  painter->save();
  painter->setClipRect(cell->rect);
  painter->setPen(cell->palette.color(group, (cell->state & QStyle::State_Selected)
                                                 ? QPalette::HighlightedText
                                                 : QPalette::Text));
  laid.layout->draw(painter, QPointF(place.x() + static_cast<qreal>(*start) / 64, lines.top()));
  painter->restore();
  ++paintedFromKept_;
}

QSize CellTextDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  const QStyle* style = nullptr;
  const std::optional<QStyleOptionViewItem> cell = PlainCell(option, index, &style);
  if (!cell) return QStyledItemDelegate::sizeHint(option, index);
  const Laid& laid = LaidOut(cell->text, cell->font);
  // The style's size for the cell without text has the height of an empty line of the font.
  const Laid& empty = LaidOut(QString(), cell->font);
  // A text wrapped to the cell's width takes more lines: the style measures those.
  const bool wraps = (cell->features & QStyleOptionViewItem::WrapText) && cell->rect.isValid() &&
                     laid.width > cell->rect.width() - 2 * TextMargin(style, cell->widget);
  if (!laid.oneLine || !empty.oneLine || laid.height != empty.height || wraps) {
    return QStyledItemDelegate::sizeHint(option, index);
  }
  QStyleOptionViewItem bare = *cell;
  bare.text.clear();
  return style->sizeFromContents(QStyle::CT_ItemViewItem, &bare, QSize(), cell->widget) +
         QSize(qCeil(laid.width), 0);
}

}  // namespace quarnel
