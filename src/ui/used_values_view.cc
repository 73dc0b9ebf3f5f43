/*
 * Shows the values of the last run as a titled list that wraps into rows and grows to its full
 * height instead of scrolling. Show refills the list, marks fallbacks and warnings, then has
 * FitHeight measure the laid-out items and fix the list's height. A change of width can wrap the
 * items differently, so the event filter on the list queues another fit. The constructor ends with
 * an empty Show, which puts the placeholder line in place before any run is known.
 */
#include "ui/used_values_view.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QResizeEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace quarnel {

UsedValuesView::UsedValuesView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("UsedValuesView"));
  title_ = new QLabel(QString::fromUtf8("Значения последнего запуска:"), this);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("UsedValues"));
  list_->setAccessibleName(QString::fromUtf8("Значения последнего запуска"));
  list_->setAccessibleDescription(QString::fromUtf8(
      "Значения из файла настроек, с которыми шёл последний запуск; отмечены поля, текст "
      "которых не прочитан"));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // The values side by side, row after row, the list as high as they take: a few rows, more
  // only when a warning makes a value's line long.
  list_->setFlow(QListView::LeftToRight);
  list_->setWrapping(true);
  list_->setResizeMode(QListView::Adjust);
  list_->setSpacing(1);
  list_->setTextElideMode(Qt::ElideMiddle);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The list's own width hint is ignored, so long values wrap into more rows rather than widen the
  // window; the height is left to FitHeight.
  list_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  list_->installEventFilter(this);
  title_->setBuddy(list_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 0, 8, 0);
  layout->setSpacing(1);
  titleRow_ = new QHBoxLayout;
  titleRow_->setContentsMargins(0, 0, 0, 0);
  titleRow_->addWidget(title_);
  titleRow_->addStretch(1);
  layout->addLayout(titleRow_);
  layout->addWidget(list_);
  Show({});
}

// Sees the list's resizes before the list does and passes them on, so the list still handles them
// itself. Only a changed width queues a fit: FitHeight alters the height alone, and the resize
// that causes must not queue the next one.
bool UsedValuesView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::Resize &&
      static_cast<QResizeEvent*>(event)->oldSize().width() != list_->width()) {
    // After the list has laid its items out for the new width.
    QMetaObject::invokeMethod(this, &UsedValuesView::FitHeight, Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}

void UsedValuesView::FitHeight() {
  // Forces the pending layout now, as the item rectangles below would otherwise be those of the
  // previous contents or width.
  list_->doItemsLayout();
  int bottom = 0;
  for (int i = 0; i < list_->count(); ++i) {
    // QRect's bottom() is top + height - 1, hence the + 1: an item at top 1 and 20 high has
    // bottom() 20 and ends at 21. The maximum over all items is taken because a row's tallest item
    // need not be its last.
    bottom = std::max(bottom, list_->visualItemRect(list_->item(i)).bottom() + 1);
  }
  list_->setFixedHeight(bottom + list_->spacing() + 2 * list_->frameWidth());
}

void UsedValuesView::Show(const UsedValues& used, const std::vector<std::string>& warnings) {
  list_->clear();
  // The placeholder does not end the method: warnings given with no values still follow it.
  if (used.empty()) list_->addItem(QString::fromUtf8("Запуска ещё не было"));
  for (const UsedValue& value : used) {
    const QString text = QString::fromStdString(UsedValueText(value));
    // Constructing the item with the list appends it and hands it over; the clear() above deletes
    // it on the next Show.
    auto* item = new QListWidgetItem(text, list_);
    item->setToolTip(text);
    if (value.fallback != Fallback::kNone) {
      MarkWarning(item);
      item->setToolTip(
          text + QString::fromUtf8("\nТекст поля не прочитан; запуск взял значение по умолчанию. "
                                   "Поле сохраняет свой текст."));
    }
  }
  for (const std::string& warning : warnings) {
    MarkWarning(new QListWidgetItem(QString::fromStdString(warning), list_));
  }
  // Once for the whole list: each fit lays all the items out.
  FitHeight();
}

// The control goes after the stretch added in the constructor, which pushes it to the right; a
// second control lands to the right of the first. The layout makes this view the control's parent.
void UsedValuesView::AddToTitleRow(QWidget* control) { titleRow_->addWidget(control); }

void UsedValuesView::MarkWarning(QListWidgetItem* item) const {
  QFont bold = item->font();
  bold.setBold(true);
  // Bold text is wider, so marking has to come before the fit, as it does in Show.
  item->setFont(bold);
  item->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
}

}  // namespace quarnel
