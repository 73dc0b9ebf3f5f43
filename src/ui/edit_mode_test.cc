/*
 * Drives the edit mode through a real panel with synthetic mouse and key events, then compares the
 * editor's report, the map in view and the bytes on disk. An edit reaches the editor within the
 * event itself, so its report is checked straight away; the map in view is made on another thread,
 * so it is read after a wait. The fixture hands each test an open report with the edit mode on,
 * and a dialogs object with preset answers replaces the modal boxes.
 */
#include "ui/edit_mode.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "edit/edit.h"
#include "mapgen/map.h"
#include "run/run.h"
#include "settings/settings.h"
#include "testing/temp_dir.h"
#include "ui/error_text.h"
#include "ui/map_panel.h"
#include "ui/map_view.h"

namespace quarnel {
namespace {

using testing::ReadBytes;
using testing::TempDir;

// Turns the event loop until done holds (20 s at most: a guard against a hang).
template <typename Done>
bool WaitFor(Done done) {
  // The event loop runs between the checks of done, so results coming from the worker threads can
  // arrive. A timeout gives false, hence the ASSERT_TRUE around the calls.
  return QTest::qWaitFor(done, 20000);
}

// Answers are read when a dialog is asked for, so a test sets target and discard before the
// action; by default edits are kept.
class EditDialogs : public PanelDialogs {
 public:
  QString ChooseReport(QWidget*) override { return {}; }
  QString ChoosePicture(QWidget*, PictureFormat&) override { return {}; }
  void ShowError(QWidget*, const ErrorBoxText& box) override {
    errors.push_back(box.text.toStdString());
  }
  QString ChooseEditedReport(QWidget*, const QString& offered) override {
    proposed = offered;
    return target;
  }
  bool ConfirmDiscardEdits(QWidget*) override {
    ++discardAsked;
    return discard;
  }
  QString proposed, target;
  bool discard = false;
  int discardAsked = 0;
  std::vector<std::string> errors;
};

// As in Qt, button is the one that changed and buttons are those held afterwards: a press is
// Left/Left, a move None/Left, a release Left/None. Delivery is synchronous, so the effect can be
// checked on return.
void Send(QWidget* to, QEvent::Type type, QPointF at, Qt::MouseButton button,
          Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, to->mapToGlobal(at), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(to, &event);
}

// A default map of a fixed seed saved as Kesmor1.rep in the folder, opened in a panel in the
// edit mode.
class EditModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Settings s;
    const GeneratedMap map = GenerateMap(s, 20240611, GenerateOptions{});
    path_ = dir_.Path("Kesmor1.rep");
    SaveReport(path_, AssembleReport(s, map), RealFileSystem());
    // Taken before any edit, to prove later that saving elsewhere leaves the source file alone.
    original_ = ReadBytes(path_);
    panel_.resize(900, 700);
    panel_.show();
    panel_.OpenReport(QString::fromStdString(path_));
    // The toggle is enabled only with a report in view, so the click has to wait for the opening
    // to finish.
    ASSERT_TRUE(WaitFor([&] { return !panel_.Busy(); }));
    panel_.Editing()->ToggleButton()->click();
    ASSERT_TRUE(WaitFor([&] { return panel_.Editing()->Active() && !panel_.Busy(); }));
  }

  // The number must be in the report, as the result of Find is dereferenced unchecked.
  const EditPlanet& Planet(std::int32_t number) const {
    const MapEditor* editor = panel_.Editing()->Editor();
    return editor->Report().planets[*editor->Find(number)];
  }

  // The planet of the map in view with that number.
  const quarnel::Planet* InView(std::int32_t number) const {
    for (const quarnel::Planet& p : panel_.View()->CurrentMap()->planets) {
      if (p.number == number) return &p;
    }
    return nullptr;
  }

  TempDir dir_;
  std::string path_, original_;
  // Declared before panel_, which holds its address, so that it is destroyed after the panel.
  EditDialogs dialogs_;
  MapPanel panel_{RealFileSystem(), nullptr, &dialogs_};
};

TEST_F(EditModeTest, DragUndoRedoAndSave) {
  EditMode* edit = panel_.Editing();
  MapView* view = panel_.View();
  // Race001's home world, alone at the cluster's centre.
  const EditPlanet& home = edit->Editor()->Report().planets.front();
  // Number and position are copied, since home refers into the report that the drag changes.
  const std::int32_t number = home.fields.number;
  const double x = home.fields.x, y = home.fields.y;
  const QPointF from = view->ToPixel(x, y);
  const QPointF to = from + QPointF(40, 0);

  Send(view, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(edit->Selection(), std::vector<std::int32_t>{number});
  // A halfway move: the result must be 40 pixels from the press, not 20 and 40 added up.
  Send(view, QEvent::MouseMove, from + QPointF(20, 0), Qt::NoButton, Qt::LeftButton);
  Send(view, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  Send(view, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  const double moved = x + 40 / view->Scale();
  // Rounding to hundredths shifts the position by at most 0.005, so 0.006 is enough; at 8 pixels
  // to the unit the drag would be 5 units.
  EXPECT_NEAR(Planet(number).fields.x, moved, 0.006);
  EXPECT_EQ(Planet(number).fields.y, y);
  EXPECT_TRUE(edit->Modified());
  // The view and the figures follow, the view staying where it was.
  ASSERT_TRUE(WaitFor([&] { return !panel_.Busy() && InView(number)->x != x; }));
  // Exact, because a view fitted again to the edited map would put the old position at another
  // pixel.
  EXPECT_EQ(view->ToPixel(x, y), from);
  EXPECT_NEAR(InView(number)->x, moved, 0.006);
  const auto* xField = edit->Strip()->findChild<QLineEdit*>(QStringLiteral("EditX"));
  ASSERT_NE(xField, nullptr);
  EXPECT_EQ(xField->text().toStdString(), RealToText(Planet(number).fields.x, 2));

  view->setFocus();
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
  // Exact again: undo has to bring back the old number itself, and with it the unmodified state.
  EXPECT_EQ(Planet(number).fields.x, x);
  EXPECT_FALSE(edit->Modified());
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_NEAR(Planet(number).fields.x, moved, 0.006);
  ASSERT_TRUE(WaitFor([&] { return !panel_.Busy(); }));
  EXPECT_NEAR(InView(number)->x, moved, 0.006);

  // Set before the click, which asks for the path before it returns.
  dialogs_.target = QString::fromStdString(dir_.Path("mine.rep"));
  edit->SaveButton()->click();
  EXPECT_EQ(dialogs_.proposed.toStdString(), dir_.Path("Kesmor1-edited.rep"));
  ASSERT_TRUE(WaitFor([&] { return !edit->Saving(); }));
  EXPECT_FALSE(edit->Modified());
  EXPECT_TRUE(dialogs_.errors.empty());
  EXPECT_EQ(ReadBytes(path_), original_);
  const EditableReport saved = ParseEditableReport(ReadBytes(dir_.Path("mine.rep")));
  MapEditor reread(saved);
  EXPECT_NEAR(reread.Report().planets[*reread.Find(number)].fields.x, moved, 0.006);
  EXPECT_EQ(saved.planets.size(), 192u);
}

TEST_F(EditModeTest, BoxSelectDeleteAndLeavingAsks) {
  EditMode* edit = panel_.Editing();
  MapView* view = panel_.View();
  // A box over the whole view selects every planet in it.
  Send(view, QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton);
  // The corners lie just inside the view, and the drag has to start on empty space to span a box
  // instead of moving planets.
  Send(view, QEvent::MouseMove, QPointF(view->width() - 2, view->height() - 2), Qt::NoButton,
       Qt::LeftButton);
  Send(view, QEvent::MouseButtonRelease, QPointF(view->width() - 2, view->height() - 2),
       Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(edit->Selection().size(), 192u);
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_TRUE(edit->Editor()->Report().planets.empty());
  EXPECT_TRUE(edit->Selection().empty());
  ASSERT_TRUE(WaitFor([&] { return !panel_.Busy(); }));
  EXPECT_NE(edit->Warnings()->text().toStdString().find("Без родины"), std::string::npos);

  // Opening another report asks first; kept edits keep the edit mode.
  panel_.OpenReport(QString::fromStdString(path_));
  // The refusal is the default discard = false; the question is asked within OpenReport, so no
  // wait is needed.
  EXPECT_EQ(dialogs_.discardAsked, 1);
  EXPECT_TRUE(edit->Active());
  dialogs_.discard = true;
  edit->ToggleButton()->click();
  EXPECT_EQ(dialogs_.discardAsked, 2);
  EXPECT_FALSE(edit->Active());
}

}  // namespace
}  // namespace quarnel
