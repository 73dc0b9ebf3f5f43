/*
 * Builds one row with a check box and a number field, and passes their state in and out. The
 * controls themselves hold the values, with no copy beside them, so the getters return what the
 * user last set or a setter last put there.
 */
#include "ui/run_choices.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

namespace quarnel {

RunChoices::RunChoices(QWidget* parent) : QWidget(parent) {
  setObjectName("RunChoices");
  setAccessibleName(QStringLiteral("Как делать карту"));

  mirror_ = new QCheckBox(QStringLiteral("Одинаковые кластеры"), this);
  mirror_->setObjectName("MirrorBox");
  mirror_->setAccessibleName(QStringLiteral("Одинаковые кластеры"));
  mirror_->setAccessibleDescription(
      QStringLiteral("Кластер каждой расы — копия кластера Race001, повёрнутая к партнёру"));
  mirror_->setToolTip(
      QStringLiteral("Кластер каждой расы — копия кластера Race001, повёрнутая к партнёру; "
                     "в Quarnel.ini не сохраняется"));

  triesLabel_ = new QLabel(QStringLiteral("Попыток:"), this);
  tries_ = new QSpinBox(this);
  tries_->setObjectName("TriesField");
  // Set before any larger value can arrive: QSpinBox starts with a maximum of 99 and clamps to its
  // range.
  tries_->setRange(1, kMaxTries);
  tries_->setValue(1);
  tries_->setAccessibleName(QStringLiteral("Попыток"));
  tries_->setAccessibleDescription(
      QStringLiteral("Сколько карт сделать, чтобы записать самую честную; 1 — одну карту"));
  tries_->setToolTip(QStringLiteral("Больше 1: записывается карта с наименьшей оценкой баланса"));
  triesLabel_->setBuddy(tries_);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  row->addWidget(mirror_);
  row->addSpacing(8);
  row->addWidget(triesLabel_);
  row->addWidget(tries_);
}

bool RunChoices::Mirror() const { return mirror_->isChecked(); }
void RunChoices::SetMirror(bool mirror) { mirror_->setChecked(mirror); }
int RunChoices::Tries() const { return tries_->value(); }
// Out-of-range numbers are clamped by the field, not refused: 0 becomes 1, and 5000 becomes
// kMaxTries, 1000.
void RunChoices::SetTries(int tries) { tries_->setValue(tries); }

}  // namespace quarnel
