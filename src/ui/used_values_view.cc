#include "ui/used_values_view.h"

#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QVBoxLayout>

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
  list_->setWordWrap(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  title_->setBuddy(list_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 4, 8, 4);
  layout->addWidget(title_);
  layout->addWidget(list_, 1);
  Show({});
}

void UsedValuesView::Show(const UsedValues& used) {
  list_->clear();
  if (used.empty()) {
    list_->addItem(QString::fromUtf8("Запуска ещё не было"));
    return;
  }
  for (const UsedValue& value : used) {
    auto* item = new QListWidgetItem(QString::fromStdString(UsedValueText(value)), list_);
    if (value.fallback != Fallback::kNone) {
      MarkWarning(item);
      item->setToolTip(QString::fromUtf8(
          "Текст поля не прочитан; запуск взял значение по умолчанию. Поле сохраняет свой текст."));
    }
  }
}

void UsedValuesView::AddRunNotes(const std::vector<std::string>& warnings,
                                 const std::vector<std::string>& notes) {
  for (const std::string& warning : warnings) {
    MarkWarning(new QListWidgetItem(QString::fromStdString(warning), list_));
  }
  for (const std::string& note : notes) list_->addItem(QString::fromStdString(note));
}

void UsedValuesView::MarkWarning(QListWidgetItem* item) const {
  QFont bold = item->font();
  bold.setBold(true);
  item->setFont(bold);
  item->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
}

}  // namespace quarnel
