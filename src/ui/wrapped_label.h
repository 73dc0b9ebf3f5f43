// Labels whose text may not fit as it is: a label of word-wrapped text that keeps the heights
// it has worked out for widths (the window's layouts ask such a label for its height at the
// same few widths again and again, and each answer lays the whole text out afresh: a few
// milliseconds for the figures' counts), and a line cut to a label's width.
#pragma once

#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QString>
#include <utility>
#include <vector>

namespace quarnel {

// heightForWidth gives what QLabel's gives, worked out once for each width as long as the
// text, the font, the format, the wrapping, the margins and the indent stay as they were.
class WrappedLabel : public QLabel {
 public:
  explicit WrappedLabel(QWidget* parent = nullptr);

  int heightForWidth(int width) const override;
  // How many heights were worked out so far (the others were kept ones).
  int HeightsWorkedOut() const { return workedOut_; }

  // How many widths' heights are kept at most, the newest.
  static constexpr std::size_t kMostKept = 8;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // What the height of a width depends on.
  struct Looks {
    QString text;
    QFont font;
    Qt::TextFormat format = Qt::AutoText;
    bool wrap = false;
    QMargins contents;
    int margin = 0;
    int indent = 0;
    bool operator==(const Looks&) const = default;
  };
  Looks LooksNow() const;

  mutable Looks keptFor_;
  mutable std::vector<std::pair<int, int>> kept_;  // width, height; the newest last
  mutable int workedOut_ = 0;
};

// Shows `text` on one line in the label of fixed width, cut with "…" where it is wider: the
// whole text is then in the tooltip, before `tip`, and in the accessible description.
void ShowElided(QLabel* label, const QString& text, const QString& tip);

}  // namespace quarnel
