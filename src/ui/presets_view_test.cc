// The named sets of values: a built-in set fills the form, the user's own are kept in their
// file across windows, and names that would clash or say nothing keep nothing.
#include "ui/presets_view.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

#include "testing/memory_file_system.h"
#include "ui/design_form.h"
#include "ui/window_dialogs.h"

namespace quarnel {
namespace {

// The last test makes this path's folder read-only and looks for its file name in the box, so the
// three must change together.
constexpr const char* kPath = "/home/u/.config/Quarnel/presets.conf";

// Answers the name questions from a queue (cancel for a null text or when empty) and notes
// every box.
class Answers final : public WindowDialogs {
 public:
  // Taken from the front, one per question, so a test queues its answer before the save that asks
  // for it.
  std::deque<QString> names;
  // Errors and plain messages share one list: an empty list means the user was told nothing at
  // all.
  std::vector<QString> boxes;

  void ShowError(QWidget*, const ErrorBoxText& box) override { boxes.push_back(box.text); }
  void ShowMessage(QWidget*, const QString& text) override { boxes.push_back(text); }
  void ShowAbout(QWidget*, const QString&, const QString&) override {}
  // Null and empty differ here: QString() cancels, while a text of spaces is not null and goes to
  // the view as an answer.
  std::optional<QString> AskText(QWidget*, const QString&) override {
    const QString name = names.empty() ? QString() : names.front();
    if (!names.empty()) names.pop_front();
    if (name.isNull()) return std::nullopt;
    return name;
  }
};

// A form and a sets view over the same file, as a new window makes them.
struct Window {
  // The order of these members matters: the form is built from the widget, and the view from both.
  QWidget widget;
  DesignForm form{widget};
  PresetsView view;
  Window(testing::MemoryFileSystem& files, Answers& answers)
      : view(kPath, files, form, answers, &widget) {}
};

std::vector<QString> Titles(const PresetsView& view) {
  std::vector<QString> titles;
  for (int i = 0; i < view.List()->count(); ++i) titles.push_back(view.List()->itemText(i));
  return titles;
}

// Compares what the user sees, so "20.00" and "20" would differ. The four edits come first, then
// the spin fields in the form's order, which the expected lists must follow.
std::vector<QString> FieldTexts(const DesignForm& form) {
  std::vector<QString> texts = {form.Edit1()->text(), form.Edit2()->text(), form.Edit3()->text(),
                                form.Edit4()->text()};
  for (const SpinField* spin : form.SpinEdits()) texts.push_back(spin->text());
  return texts;
}

TEST(PresetsViewTest, ChoosingABuiltInSetFillsTheFormsFields) {
  testing::MemoryFileSystem files;
  Answers answers;
  Window window(files, answers);
  // Size, Rc, Kc, name, then HW, DW, Normal, Super, Big, Rich, Trash as the form shows them.
  const struct {
    int index;
    std::vector<QString> texts;
  } cases[] = {
      {0, {"200", "20.00", "0.700", "Kesmor1", "1", "1", "2", "1", "1", "1", "3"}},
      {2, {"600", "40.00", "0.700", "Kesmor1", "1", "3", "4", "1", "2", "2", "5"}},
      {3, {"300", "25.00", "0.700", "Kesmor1", "1", "1", "2", "1", "2", "2", "9"}},
      {1, {"300", "25.00", "0.700", "Kesmor1", "1", "2", "3", "1", "2", "2", "5"}},
  };
  EXPECT_EQ(Titles(window.view),
            (std::vector<QString>{"Маленькая", "Стандарт", "Большая", "Тесная"}));
  // One window serves all the cases, so each set must overwrite what the one before it left: going
  // from index 3 to index 1, DW turns from 1 to 2, Normal from 2 to 3 and Trash from 9 to 5.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    window.view.Choose(c.index);
    EXPECT_EQ(FieldTexts(window.form), c.texts);
    EXPECT_FALSE(window.view.DeleteAction()->isEnabled());  // a built-in set stays
  }
}

TEST(PresetsViewTest, AUsersSetIsKeptAndDroppedAcrossWindows) {
  testing::MemoryFileSystem files;
  Answers answers;
  std::vector<QString> saved;
  {
    // The block destroys this window before the next one opens, so the set can reach that one only
    // through the file.
    Window window(files, answers);
    Settings mine;
    // 450, 31.5 and 12 occur in no built-in set, so a later match cannot come from one of those.
    mine.SizeMap = 450;
    mine.Rc = 31.5;
    // A Cyrillic name, held as CP1251 bytes, must also survive the way to the file and back.
    mine.NameGame = ToCp1251(QStringLiteral("Вторая партия"));
    mine.CountT = 12;
    window.form.ShowSettings(mine);
    saved = FieldTexts(window.form);
    // The spaces at the ends are to go and the doubled one inside to become single, as the title
    // expected below shows.
    answers.names.push_back(QStringLiteral("  Мой  набор "));
    window.view.SaveButton()->click();
    EXPECT_EQ(window.view.List()->currentText(), QStringLiteral("Мой набор"));
    EXPECT_TRUE(window.view.DeleteAction()->isEnabled());
  }
  EXPECT_TRUE(files.Content(kPath).has_value());
  {
    Window window(files, answers);
    // Four built-in sets and the user's one. An assertion, since the steps below need the fifth
    // entry.
    ASSERT_EQ(Titles(window.view).size(), 5u);
    EXPECT_EQ(Titles(window.view).back(), QStringLiteral("Мой набор"));
    // Puts other values in the form first, so that the match after Choose(4) shows the kept set
    // filled it.
    window.view.Choose(1);
    window.view.Choose(4);
    EXPECT_EQ(FieldTexts(window.form), saved);
    window.view.DeleteAction()->trigger();
    EXPECT_EQ(Titles(window.view).size(), 4u);
  }
  // A third window reads the file again: the set must be gone from there, not just from the list
  // it was deleted in.
  Window window(files, answers);
  EXPECT_EQ(Titles(window.view).size(), 4u);
  EXPECT_TRUE(answers.boxes.empty());
}

TEST(PresetsViewTest, ANameThatSaysNothingOrClashesKeepsNothing) {
  const struct {
    const char* what;
    QString answer;  // null: cancelled
    bool box;  // the user is told why
  } cases[] = {
      {"cancelled", QString(), false},
      {"blank", QStringLiteral("   "), false},
      {"a built-in set's", QStringLiteral("Стандарт"), true},
  };
  // Each case has its own file system and answers, so no file or box carries over from the one
  // before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::MemoryFileSystem files;
    Answers answers;
    Window window(files, answers);
    answers.names.push_back(c.answer);
    window.view.SaveCurrent();
    EXPECT_EQ(Titles(window.view).size(), 4u);
    // No file at all, since the file system began without one: a refused name must not even write
    // an empty list.
    EXPECT_FALSE(files.Content(kPath).has_value());
    EXPECT_EQ(answers.boxes.size(), c.box ? 1u : 0u);
  }
}

TEST(PresetsViewTest, ASetThatCannotBeWrittenIsShownInAnErrorBox) {
  testing::MemoryFileSystem files;
  // The folder is there but takes no writes, so the save gets as far as the file and fails on it.
  files.AddFolder("/home/u/.config/Quarnel");
  files.SetReadOnly("/home/u/.config/Quarnel");
  Answers answers;
  Window window(files, answers);
  answers.names.push_back(QStringLiteral("Мой"));
  window.view.SaveCurrent();
  // An assertion, because the next line reads the first box.
  ASSERT_EQ(answers.boxes.size(), 1u);
  EXPECT_TRUE(answers.boxes[0].contains(QStringLiteral("presets.conf"))) << answers.boxes[0].toStdString();
}

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no widgets, so it is done before QApplication, which would need a
  // display platform to start.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  // Must exist before any QWidget is made, and the tests make theirs in Window.
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
