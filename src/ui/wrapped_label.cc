/*
 * A QLabel that remembers the sizes it works out for wrapped rich text, so that repeated questions
 * from a layout need no new text layout. The size methods first call KeepFor, which drops the
 * remembered sizes and the document once anything in Looks has changed; OnOwnDocument and
 * SizeForWidth then rely on that snapshot. Texts that do not qualify are measured by QLabel
 * itself. ShowElided stands apart and cuts a plain label's text to its present width.
 */
#include "ui/wrapped_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace quarnel {

WrappedLabel::WrappedLabel(QWidget* parent) : QLabel(parent) {}

// Defined here, where QTextDocument is a complete type, as deleting document_ requires.
WrappedLabel::~WrappedLabel() = default;

// What the remembered sizes depend on, apart from style and layout direction, which changeEvent
// handles. Another property that affects the size has to be added here, or old sizes would be
// served after it changes.
WrappedLabel::Looks WrappedLabel::LooksNow() const {
  return {text(),   font(),   textFormat(), wordWrap(),   alignment(), contentsMargins(),
          margin(), indent(), frameWidth(), minimumSize()};
}

void WrappedLabel::KeepFor() const {
  Looks now = LooksNow();
  // The usual case: nothing has changed, and the sizes and the document stay valid.
  if (now == keptFor_) return;
  keptFor_ = std::move(now);
  kept_.clear();
  hints_.reset();
  document_.reset();
}

// Reads keptFor_, so KeepFor must have run first. Only wrapped, non-empty text set explicitly as
// rich text qualifies; a pixmap, picture or movie leaves the measuring to QLabel.
bool WrappedLabel::OnOwnDocument() const {
  return keptFor_.format == Qt::RichText && keptFor_.wrap && !keptFor_.text.isEmpty() &&
         pixmap().isNull() && picture().isNull() && movie() == nullptr;
}

// QLabel's own rule for a text it lays out in a document: the text's room is the width
// less the margins and the indent, the document is laid out that wide (or as it finds best),
// and the margins come back around its size.
QSize WrappedLabel::SizeForWidth(int width) const {
  // A minimum width also replaces a width of -1, so the "best" size is then laid out at that
  // minimum.
  if (minimumWidth() > 0) width = std::max(width, minimumWidth());
  const QMargins& contents = keptFor_.contents;
  const int contentsWidth = contents.left() + contents.right();
  const int contentsHeight = contents.top() + contents.bottom();
  int hextra = 2 * keptFor_.margin, vextra = hextra;
  int indentRoom = keptFor_.indent;
  // A negative indent stands for one derived from the font when there is a frame: with an "x" 7
  // wide and a margin of 2 it is 7 - 4 = 3.
  if (indentRoom < 0 && keptFor_.frame != 0) {
    indentRoom = fontMetrics().horizontalAdvance(QLatin1Char('x')) - keptFor_.margin * 2;
  }
  if (indentRoom > 0) {
    // Resolves the alignment for the layout direction first; the indent then counts only along an
    // axis where the text is held to an edge, not where it is centred.
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), keptFor_.alignment);
    if (align & (Qt::AlignLeft | Qt::AlignRight)) hextra += indentRoom;
    if (align & (Qt::AlignTop | Qt::AlignBottom)) vextra += indentRoom;
  }
  // Parsing the HTML is needed once per look; later widths only lay the same document out again.
  if (!document_) {
    document_ = std::make_unique<QTextDocument>();
    document_->setUndoRedoEnabled(false);
    document_->setDefaultFont(keptFor_.font);
    document_->setHtml(keptFor_.text);
    QTextOption option = document_->defaultTextOption();
    option.setAlignment(keptFor_.alignment);
    option.setWrapMode(QTextOption::WordWrap);
    document_->setDefaultTextOption(option);
    // The margins are already counted in hextra and vextra, so the document's own frame margin
    // would add to them.
    QTextFrameFormat frame = document_->rootFrame()->frameFormat();
    frame.setMargin(0);
    document_->rootFrame()->setFrameFormat(frame);
  }
  if (width >= 0) {
    // With width 200, margin 2 and neither indent nor contents margins, hextra is 4 and the text
    // gets 196. A layout of 196 by 33.4 is rounded up to 196 by 34, and the margins bring it to
    // 200 by 38. The floor of 0 matters because a text width of -1 would turn line breaking off.
    document_->setTextWidth(std::max(width - hextra - contentsWidth, 0));
  } else {
    document_->adjustSize();
  }
  const QSizeF laid = document_->size();
  const QSize text(static_cast<int>(std::ceil(laid.width())),
                   static_cast<int>(std::ceil(laid.height())));
  return (text + QSize(hextra + contentsWidth, vextra + contentsHeight))
      .expandedTo(keptFor_.minimum);
}

int WrappedLabel::heightForWidth(int width) const {
  KeepFor();
  const auto kept = std::find_if(kept_.begin(), kept_.end(),
                                 [width](const auto& k) { return k.first == width; });
  if (kept != kept_.end()) return kept->second;
  const int height =
      OnOwnDocument() ? SizeForWidth(width).height() : QLabel::heightForWidth(width);
  ++workedOut_;
  // When full, the entry worked out earliest makes room, even if it was asked for recently.
  if (kept_.size() == kMostKept) kept_.erase(kept_.begin());
  kept_.emplace_back(width, height);
  return height;
}

QSize WrappedLabel::minimumSizeHint() const {
  KeepFor();
  if (!OnOwnDocument()) return QLabel::minimumSizeHint();
  if (!hints_) {
    ensurePolished();
    // Without this second call the document could be built with the font from before polishing.
    KeepFor();  // polishing may have set another font
    Hints hints;
    hints.size = SizeForWidth(-1);  // the document's best proportions
    // One line high, and as wide as the widest word.
    hints.minimum = QSize(SizeForWidth(0).width(),
                          std::min(SizeForWidth(QWIDGETSIZE_MAX).height(), hints.size.height()));
    // Stored only after the second KeepFor, which may reset hints_. Both sizes are set together,
    // so sizeHint can rely on them.
    hints_ = hints;
  }
  return hints_->minimum;
}

QSize WrappedLabel::sizeHint() const {
  KeepFor();
  if (!OnOwnDocument()) return QLabel::sizeHint();
  // Called for its effect of filling hints_, which the next line dereferences.
  minimumSizeHint();
  return hints_->size;
}

void WrappedLabel::changeEvent(QEvent* event) {
  // Another style or direction can lay the same text out otherwise.
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange ||
      event->type() == QEvent::LayoutDirectionChange) {
    // Cleared outright, as style and direction are not part of Looks and KeepFor would not notice
    // them. It comes before QLabel's own handling, so sizes asked for during that are worked out
    // anew.
    kept_.clear();
    hints_.reset();
    document_.reset();
  }
  QLabel::changeEvent(event);
}

// Fits the text to the label's width and font at the time of the call, so it has to be called
// again, with the full text, when either changes. If "report.html" is cut to "repo…", the tooltip
// gives the full name with the tip on the next line.
void ShowElided(QLabel* label, const QString& text, const QString& tip) {
  const int room = label->contentsRect().width();
  const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, room);
  label->setText(shown);
  const bool cut = shown != text;
  label->setToolTip(cut ? text + QLatin1Char('\n') + tip : tip);
  // Cleared when the text fits, so that the description from an earlier, cut text does not linger.
  label->setAccessibleDescription(cut ? text : QString());
}

}  // namespace quarnel
