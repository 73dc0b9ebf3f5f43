// Named sets of the eleven values to fill the form with: a few built in, and the user's own,
// kept in a small file of their own in the user's configuration folder (never in the
// settings file).
#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <string>
#include <string_view>

#include "files/files.h"
#include "ui/value_file.h"
#include "values/values.h"

class QComboBox;
class QLabel;
class QAction;
class QToolButton;

namespace quarnel {

class DesignForm;
class WindowDialogs;

// A set that comes with the program.
struct BuiltInPreset {
  const char* title;  // UTF-8, as the list shows it
  Settings values;
};

// The built-in sets: "Маленькая", "Стандарт" (the defaults), "Большая", "Тесная".
const std::array<BuiltInPreset, 4>& BuiltInPresets();

// The user's sets file: "presets.conf" in the user's settings folder; empty when the system
// knows no such folder (the user's sets then last for the session only).
std::string PresetsPath();

// "Набор:" with its list, "Сохранить как…" and, in that button's menu, "Удалить". Choosing a set shows its values in
// the form's fields; nothing runs until the button is pressed.
class PresetsView : public QWidget {
  Q_OBJECT

 public:
  // The user's sets from the file at path (empty: none kept on disk), through files; the
  // form's fields are read and filled through form; the name of a new set is asked through
  // dialogs, which also show a set that cannot be written. All must outlive this.
  PresetsView(std::string path, FileSystem& files, DesignForm& form, WindowDialogs& dialogs,
              QWidget* parent = nullptr);

  // Shows set `index` of the list (the built-in ones first, then the user's by name).
  void Choose(int index);
  // Asks a name and keeps the form's values under it (replacing the user's set of that name);
  // a blank name or a built-in set's name keeps nothing.
  void SaveCurrent();
  // Drops the user's set chosen; the built-in ones cannot be dropped.
  void DeleteCurrent();

  QComboBox* List() const { return list_; }
  QToolButton* SaveButton() const { return save_; }
  // "Удалить", in the save button's menu (the strip has no room for a button of its own).
  QAction* DeleteAction() const { return delete_; }

 private:
  // The list anew: the built-in sets, then the user's; `current` chosen if it is there.
  void Fill(const QString& current);
  // The values of the user's set `name` as the file holds them (the defaults for any missing).
  Settings UserSet(const std::string& name) const;
  void Store();
  void UpdateButtons();

  ValueFile file_;
  bool kept_;  // a path was given
  DesignForm& form_;
  WindowDialogs& dialogs_;
  QLabel* label_;
  QComboBox* list_;
  QToolButton* save_;
  QAction* delete_;
};

}  // namespace quarnel
