/*
 * Offers built-in and user-made value sets in a list and moves them between the form and a
 * key-value file. Choosing an entry passes its values to the form; saving reads the form, writes
 * one key per field and refills the list; deleting removes those keys and refills it too. The list
 * is rebuilt from the keys held in file_, so there is no separate index of sets. Entry positions
 * matter: the built-in sets come first, and Choose relies on that order.
 */
#include "ui/presets_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <exception>
#include <set>

#include "run/run.h"
#include "ui/design_form.h"
#include "ui/error_text.h"
#include "ui/user_folders.h"
#include "ui/window_dialogs.h"

namespace quarnel {
namespace {

// A user's value is kept under "preset/<name>/<key of the value>".
constexpr std::string_view kKeyPrefix = "preset/";

// An item's data: whether it is one of the user's sets.
constexpr int kUserRole = Qt::UserRole + 1;

// Fields not set here keep the defaults of Settings.
Settings MakeSet(std::int32_t size, double rc,
                 std::array<std::int32_t, 7> counts /* HW DW S B N R T */) {
  Settings s;
  s.SizeMap = size;
  s.Rc = rc;
  s.CountHW = counts[0];
  s.CountDW = counts[1];
  s.CountS = counts[2];
  s.CountB = counts[3];
  s.CountN = counts[4];
  s.CountR = counts[5];
  s.CountT = counts[6];
  return s;
}

std::string KeyOf(const std::string& name, const SettingsField& field) {
  return std::string(kKeyPrefix) + name + "/" + std::string(field.key);
}

}  // namespace

// Eighteen planets a race at the most: more than that and a cluster of Rc 25 to 40 no longer
// holds them all at the minimum spacing.
const std::array<BuiltInPreset, 4>& BuiltInPresets() {
  static const std::array<BuiltInPreset, 4> presets = {{
      {"Маленькая", MakeSet(200, 20, {1, 1, 1, 1, 2, 1, 3})},
      {"Стандарт", Settings{}},
      {"Большая", MakeSet(600, 40, {1, 3, 1, 2, 4, 2, 5})},
      {"Тесная", MakeSet(300, 25, {1, 1, 1, 2, 2, 2, 9})},
  }};
  return presets;
}

std::string PresetsPath() {
  const std::string folder = UserSettingsFolder();
  return folder.empty() ? std::string() : folder + "presets.conf";
}

// file_ takes a copy of path, not a move, because kept_ is initialized after it and still reads
// path.
PresetsView::PresetsView(std::string path, FileSystem& files, DesignForm& form,
                         WindowDialogs& dialogs, QWidget* parent)
    : QWidget(parent), file_(path, files), kept_(!path.empty()), form_(form), dialogs_(dialogs) {
  setObjectName("PresetsView");
  setAccessibleName(QStringLiteral("Наборы значений"));
  if (kept_) file_.Load();

  label_ = new QLabel(QStringLiteral("Набор:"), this);
  list_ = new QComboBox(this);
  list_->setObjectName("PresetBox");
  list_->setAccessibleName(QStringLiteral("Набор"));
  list_->setToolTip(QStringLiteral("Заполняет поля значениями набора; карта делается кнопкой"));
  list_->setPlaceholderText(QStringLiteral("—"));
  // As narrow as the built-in titles allow: the row shares the button's strip.
  list_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  list_->setMinimumContentsLength(7);
  label_->setBuddy(list_);
  save_ = new QToolButton(this);
  save_->setText(QStringLiteral("Сохранить как…"));
  save_->setObjectName("PresetSave");
  save_->setAccessibleName(QStringLiteral("Сохранить набор как"));
  save_->setToolTip(QStringLiteral("Сохраняет значения полей как свой набор"));
  delete_ = new QAction(QStringLiteral("Удалить"), this);
  delete_->setObjectName("PresetDelete");
  delete_->setToolTip(QStringLiteral("Удаляет свой набор"));
  auto* menu = new QMenu(save_);
  menu->setAccessibleName(QStringLiteral("Действия с набором"));
  menu->addAction(delete_);
  save_->setMenu(menu);
  save_->setPopupMode(QToolButton::MenuButtonPopup);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 4, 0);
  row->setSpacing(2);
  row->addWidget(label_);
  row->addWidget(list_);
  row->addWidget(save_);

  Fill({});
  // activated fires only when the user picks an entry, unlike currentIndexChanged, so the
  // setCurrentIndex calls in Fill and Choose do not load a set into the form.
  connect(list_, &QComboBox::activated, this, &PresetsView::Choose);
  connect(save_, &QToolButton::clicked, this, &PresetsView::SaveCurrent);
  connect(delete_, &QAction::triggered, this, &PresetsView::DeleteCurrent);
}

void PresetsView::Fill(const QString& current) {
  list_->clear();
  for (const BuiltInPreset& preset : BuiltInPresets()) {
    list_->addItem(QString::fromUtf8(preset.title));
  }
  // A set has a key for each field, so its name turns up many times; std::set keeps one of each
  // and sorts them by their bytes.
  std::set<std::string> names;
  for (const std::string& key : file_.Keys(kKeyPrefix)) {
    const auto slash = key.rfind('/');
    // The last slash ends the name, so a name may hold slashes itself: in "preset/a/b/key" it is
    // at 10, the prefix is 7 long, and the 3 characters between give "a/b". A key with an empty
    // name is skipped.
    if (slash > kKeyPrefix.size()) names.insert(key.substr(kKeyPrefix.size(), slash - kKeyPrefix.size()));
  }
  for (const std::string& name : names) {
    list_->addItem(QString::fromStdString(name));
    list_->setItemData(list_->count() - 1, true, kUserRole);
  }
  // Index -1 selects nothing, which makes the list show its placeholder.
  list_->setCurrentIndex(current.isEmpty() ? -1 : list_->findText(current));
  UpdateButtons();
}

Settings PresetsView::UserSet(const std::string& name) const {
  Settings values;
  for (const SettingsField& field : kSettingsFields) {
    const auto text = file_.Value(KeyOf(name, field));
    if (!text) continue;
    if (field.form == ValueForm::kText) {
      values.*field.text = ToCp1251(QString::fromStdString(*text));
      continue;
    }
    bool ok = false;
    const double number = QString::fromStdString(*text).toDouble(&ok);
    // Text that does not parse as a number leaves the field at its default.
    if (ok) SetNumber(values, field, number);
  }
  return values;
}

void PresetsView::Choose(int index) {
  if (index < 0 || index >= list_->count()) return;
  list_->setCurrentIndex(index);
  const auto builtIn = static_cast<std::size_t>(index);
  // With four built-in sets, indexes 0 to 3 are theirs and 4 is the first user's set.
  form_.ShowSettings(builtIn < BuiltInPresets().size()
                         ? BuiltInPresets()[builtIn].values
                         : UserSet(list_->itemText(index).toStdString()));
  UpdateButtons();
}

void PresetsView::SaveCurrent() {
  const auto asked = dialogs_.AskText(this, QStringLiteral("Имя набора:"));
  if (!asked) return;
  // Trims the ends and turns inner runs of whitespace into one space, so "  a   b " is kept as "a
  // b" and a name of blanks becomes empty.
  const QString name = asked->simplified();
  if (name.isEmpty()) return;
  for (const BuiltInPreset& preset : BuiltInPresets()) {
    if (name == QString::fromUtf8(preset.title)) {
      dialogs_.ShowMessage(this, QStringLiteral("Набор «%1» встроенный; выберите другое имя.")
                                     .arg(name));
      return;
    }
  }
  const Settings values = SettingsFromFields(form_.ReadFields());
  // Every field is written, even one at its default, so saving over a set of the same name leaves
  // none of its old values behind.
  for (const SettingsField& field : kSettingsFields) {
    // The game's name is held in the settings' code page; the file is UTF-8.
    file_.SetValue(KeyOf(name.toStdString(), field),
                   FromCp1251(StoredText(values, field)).toStdString());
  }
  // A failed save is shown to the user but does not stop the refill: the new values are already in
  // file_, so the set is still listed.
  Store();
  Fill(name);
}

void PresetsView::DeleteCurrent() {
  const int index = list_->currentIndex();
  // Fill sets kUserRole on the user's entries only; for a built-in one the data is an invalid
  // QVariant, which toBool turns into false.
  if (index < 0 || !list_->itemData(index, kUserRole).toBool()) return;
  const std::string name = list_->itemText(index).toStdString();
  // Names are found through their keys, so a key left behind would bring the set back into the
  // list.
  for (const SettingsField& field : kSettingsFields) file_.Remove(KeyOf(name, field));
  Store();
  Fill({});
}

void PresetsView::Store() {
  if (!kept_) return;
  // Store runs inside slots called from Qt's event loop, which exceptions must not pass through,
  // so whatever Save throws ends here as a message.
  try {
    file_.Save();
  } catch (...) {
    dialogs_.ShowError(this, ErrorBoxTextOf(std::current_exception()));
  }
}

// Must follow each change of the current entry, since it decides from that entry alone whether
// deleting is possible.
void PresetsView::UpdateButtons() {
  const int index = list_->currentIndex();
  delete_->setEnabled(index >= 0 && list_->itemData(index, kUserRole).toBool());
}

}  // namespace quarnel
