#include "ui/wrapped_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <algorithm>

namespace quarnel {

WrappedLabel::WrappedLabel(QWidget* parent) : QLabel(parent) {}

WrappedLabel::Looks WrappedLabel::LooksNow() const {
  return {text(), font(), textFormat(), wordWrap(), contentsMargins(), margin(), indent()};
}

int WrappedLabel::heightForWidth(int width) const {
  Looks now = LooksNow();
  if (!(now == keptFor_)) {
    keptFor_ = std::move(now);
    kept_.clear();
  }
  const auto kept = std::find_if(kept_.begin(), kept_.end(),
                                 [width](const auto& k) { return k.first == width; });
  if (kept != kept_.end()) return kept->second;
  const int height = QLabel::heightForWidth(width);
  ++workedOut_;
  if (kept_.size() == kMostKept) kept_.erase(kept_.begin());
  kept_.emplace_back(width, height);
  return height;
}

void WrappedLabel::changeEvent(QEvent* event) {
  // Another style or direction can lay the same text out otherwise.
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange ||
      event->type() == QEvent::LayoutDirectionChange) {
    kept_.clear();
  }
  QLabel::changeEvent(event);
}

void ShowElided(QLabel* label, const QString& text, const QString& tip) {
  const int room = label->contentsRect().width();
  const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, room);
  label->setText(shown);
  const bool cut = shown != text;
  label->setToolTip(cut ? text + QLatin1Char('\n') + tip : tip);
  label->setAccessibleDescription(cut ? text : QString());
}

}  // namespace quarnel
