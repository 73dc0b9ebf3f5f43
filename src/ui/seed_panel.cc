/*
 * Lays out two labelled fields in one row, one for typing a seed and one that shows the seed used.
 * The typed text is handed out as it stands, and showing a used seed leaves it untouched, so a
 * blank field stays blank for the next run.
 */
#include "ui/seed_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace quarnel {

SeedPanel::SeedPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("SeedPanel");
  setAccessibleName(QStringLiteral("Зерно карты"));

  seedLabel_ = new QLabel(QStringLiteral("Зерно:"), this);
  seedField_ = new QLineEdit(this);
  seedField_->setObjectName("SeedField");
  seedField_->setAccessibleName(QStringLiteral("Зерно"));
  seedField_->setAccessibleDescription(
      QStringLiteral("Целое число от 0 до 18446744073709551615; пусто — новое зерно при каждом "
                     "нажатии кнопки"));
  seedField_->setToolTip(QStringLiteral("Пусто — новое зерно при каждом нажатии кнопки"));
  seedLabel_->setBuddy(seedField_);

  seedUsedLabel_ = new QLabel(QStringLiteral("Карта сделана с зерном:"), this);
  seedUsedField_ = new QLineEdit(this);
  seedUsedField_->setObjectName("SeedUsedField");
  // Read-only rather than disabled, so that the text can still be selected and copied.
  seedUsedField_->setReadOnly(true);
  seedUsedField_->setAccessibleName(QStringLiteral("Зерно последней карты"));
  seedUsedLabel_->setBuddy(seedUsedField_);

  // Room for the longest seed, 20 digits.
  const int width = seedField_->fontMetrics().horizontalAdvance(QString(20, '0')) + 10;
  seedField_->setFixedWidth(width);
  seedUsedField_->setFixedWidth(width);

  // Both on one row below the form, no wider than it.
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 8, 0);
  row->setSpacing(4);
  row->addWidget(seedLabel_);
  row->addWidget(seedField_);
  row->addSpacing(8);
  row->addWidget(seedUsedLabel_);
  row->addWidget(seedUsedField_);
  row->addStretch(1);
}

// Nothing here parses or limits the text, so the caller must be ready for letters or a number past
// the range.
QString SeedPanel::SeedText() const { return seedField_->text(); }

void SeedPanel::ShowSeedUsed(std::uint64_t seed) {
  // Unsigned all the way, so the largest seed shows as 18446744073709551615 and not as -1.
  seedUsedField_->setText(QString::number(static_cast<qulonglong>(seed)));
}

}  // namespace quarnel
