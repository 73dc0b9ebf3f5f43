#include "ui/cell_text_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTextLine>
#include <QTextOption>
#include <cstring>

namespace quarnel {
namespace {

// The styles whose cells' text is drawn by the common style's item painting, which the kept
// layouts repeat; any other style paints its cells itself.
bool DrawsTextAsTheCommonStyle(const QStyle* style) {
  const char* name = style->metaObject()->className();
  return std::strcmp(name, "QFusionStyle") == 0 || std::strcmp(name, "QWindowsStyle") == 0;
}

// A cell the kept layouts can paint: text alone, on one line, not edited, without the focus
// frame (drawn over the text's place).
bool IsPlainTextCell(const QStyleOptionViewItem& option) {
  constexpr auto kOthers = QStyleOptionViewItem::HasCheckIndicator |
                           QStyleOptionViewItem::HasDecoration;
  return (option.features & QStyleOptionViewItem::HasDisplay) && !(option.features & kOthers) &&
         !(option.state & (QStyle::State_Editing | QStyle::State_HasFocus)) &&
         !option.text.isEmpty() && !option.text.contains(QChar::LineSeparator) &&
         !option.text.contains(u'\n');
}

// The text's place in a cell whose text place is `rect`: the style's margin off either side.
QRect TextPlace(const QStyleOptionViewItem& option, const QStyle* style, const QRect& rect) {
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
  return rect.adjusted(margin, 0, -margin, 0);
}

// The text's options as the style lays a cell's text out for painting.
QTextOption TextOptionOf(const QStyleOptionViewItem& option) {
  QTextOption text;
  text.setWrapMode((option.features & QStyleOptionViewItem::WrapText) ? QTextOption::WordWrap
                                                                       : QTextOption::ManualWrap);
  text.setTextDirection(option.direction);
  text.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
  return text;
}

// Lays the whole text out in lines of `width`, as the style does.
void LayOutLines(QTextLayout& layout, int width) {
  qreal height = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, height));
    height += line.height();
  }
  layout.endLayout();
}

}  // namespace

const CellTextDelegate::Laid& CellTextDelegate::LaidOut(const QStyleOptionViewItem& option,
                                                        int textWidth) const {
  const int alignment = static_cast<int>(option.displayAlignment);
  const bool wrap = option.features & QStyleOptionViewItem::WrapText;
  std::vector<Laid>& laid = kept_[option.text];
  for (const Laid& l : laid) {
    if (l.width == textWidth && l.alignment == alignment && l.wrap == wrap &&
        l.direction == option.direction && l.font == option.font) {
      return l;
    }
  }
  if (keptCount_ >= kMostKept) {
    kept_.clear();
    keptCount_ = 0;
    return LaidOut(option, textWidth);
  }
  Laid made;
  made.font = option.font;
  made.width = textWidth;
  made.alignment = alignment;
  made.wrap = wrap;
  made.direction = option.direction;
  made.layout = std::make_unique<QTextLayout>(option.text, option.font);
  made.layout->setTextOption(TextOptionOf(option));
  made.layout->setCacheEnabled(true);  // the shaped glyphs stay for every paint
  LayOutLines(*made.layout, textWidth);
  // What the style elides or breaks it paints itself.
  made.fits = made.layout->lineCount() == 1 &&
              made.layout->lineAt(0).textLength() == option.text.size() &&
              made.layout->lineAt(0).naturalTextWidth() <= textWidth;
  ++keptCount_;
  laid.push_back(std::move(made));
  return laid.back();
}

void CellTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  QStyleOptionViewItem cell = option;
  initStyleOption(&cell, index);
  const QWidget* widget = cell.widget;
  const QStyle* style = widget ? widget->style() : QApplication::style();
  if (!DrawsTextAsTheCommonStyle(style) || !IsPlainTextCell(cell)) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionViewItem bare = cell;
  bare.text.clear();
  const QRect place =
      TextPlace(cell, style, style->subElementRect(QStyle::SE_ItemViewItemText, &bare, widget));
  const Laid& laid = LaidOut(cell, place.width());
  if (!laid.fits) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // The cell as the style paints it without its text (its background, the selection) ...
  style->drawControl(QStyle::CE_ItemViewItem, &bare, painter, widget);
  // ... and the text in the pen and at the place the style gives it: the line's height
  // centred (or aligned) in the text's place, across it by the layout's own alignment.
  QPalette::ColorGroup group =
      (cell.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
  if (group == QPalette::Normal && !(cell.state & QStyle::State_Active)) group = QPalette::Inactive;
  const QRect lines = QStyle::alignedRect(Qt::LayoutDirectionAuto, cell.displayAlignment,
                                          laid.layout->boundingRect().size().toSize(), place);
  painter->save();
  painter->setClipRect(cell.rect);
  painter->setPen(cell.palette.color(group, (cell.state & QStyle::State_Selected)
                                                ? QPalette::HighlightedText
                                                : QPalette::Text));
  laid.layout->draw(painter, QPointF(place.x(), lines.top()));
  painter->restore();
}

}  // namespace quarnel
