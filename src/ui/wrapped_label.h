// Labels whose text may not fit as it is: a label of word-wrapped text that keeps the sizes
// it has worked out (the window's layouts ask such a label for its size hints and for its
// height at the same few widths again and again, and each answer lays the whole text out
// afresh: a few milliseconds for the figures' counts), and a line cut to a label's width.
#pragma once

#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTextDocument;

namespace quarnel {

// heightForWidth, sizeHint and minimumSizeHint give what QLabel's give, each worked out once
// as long as the text, the font, the format, the wrapping, the alignment, the margins, the
// indent and the minimum size stay as they were. For word-wrapped rich text (the labels that
// lay their text out in a document of their own) they are worked out on a document of the
// label's text kept for that purpose, laid out once for each width asked: QLabel lays its own
// document out twice for each answer (the width asked, then its own width back), and three
// times over for the two hints.
class WrappedLabel : public QLabel {
 public:
  explicit WrappedLabel(QWidget* parent = nullptr);
  ~WrappedLabel() override;

  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // How many heights were worked out so far (the others were kept ones).
  int HeightsWorkedOut() const { return workedOut_; }

  // How many widths' heights are kept at most, the newest.
  static constexpr std::size_t kMostKept = 8;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // What the sizes depend on.
  struct Looks {
    QString text;
    QFont font;
    Qt::TextFormat format = Qt::AutoText;
    bool wrap = false;
    Qt::Alignment alignment;
    QMargins contents;
    int margin = 0;
    int indent = 0;
    int frame = 0;
    QSize minimum;
    bool operator==(const Looks&) const = default;
  };
  struct Hints {
    QSize size, minimum;
  };
  Looks LooksNow() const;
  // Forgets what was worked out for other looks than the label's now.
  void KeepFor() const;
  // Whether the sizes are worked out on the document kept here (else QLabel's are taken).
  bool OnOwnDocument() const;
  // The label's size with its text laid out `width` wide (-1: at the width the document finds
  // best for it), as QLabel works it out.
  QSize SizeForWidth(int width) const;

  mutable Looks keptFor_;
  mutable std::vector<std::pair<int, int>> kept_;  // width, height; the newest last
  mutable std::optional<Hints> hints_;
  mutable std::unique_ptr<QTextDocument> document_;  // of keptFor_, when OnOwnDocument
  mutable int workedOut_ = 0;
};

// Shows `text` on one line in the label of fixed width, cut with "…" where it is wider: the
// whole text is then in the tooltip, before `tip`, and in the accessible description.
void ShowElided(QLabel* label, const QString& text, const QString& tip);

}  // namespace quarnel
