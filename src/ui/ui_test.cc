#include "ui/main_window.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QCheckBox>
#include <QSpinBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTranslator>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/files.h"
#include "map/map.h"
#include "mapgen/map.h"
#include "run/session.h"
#include "testing/file_faults.h"
#include "testing/run_fakes.h"
#include "testing/temp_dir.h"
#include "testing/tmpfs_mount.h"
#include "ui/application.h"
#include "ui/fairest_tries.h"
#include "ui/figures_table.h"
#include "ui/map_panel.h"
#include "ui/presets_view.h"
#include "ui/map_view.h"
#include "ui/run_choices.h"
#include "ui/run_controller.h"
#include "ui/tries_view.h"
#include "ui/used_values_view.h"
#include "ui/user_folders.h"
#include "ui/window_dialogs.h"
#include "ui/window_state.h"

namespace quarnel {
namespace {

using testing::FaultyFileSystem;
using testing::FileFaults;
using testing::ReadBytes;
using testing::TempDir;
using testing::TmpfsMount;
using testing::WriteBytes;

const char kDefaultIni[] =
    "[Tavi-10]\r\nNameGame=Kesmor1\r\nSizeMap=300\r\nRc=25.00\r\nKc=0.7000\r\nCountHW=1\r\n"
    "CountDW=2\r\nCountS=1\r\nCountB=2\r\nCountN=3\r\nCountR=2\r\nCountT=5\r\n";

// The window's and the map panel's boxes, noted instead of shown (no box ever waits for an
// answer); the panel's file dialogs are cancelled.
class BoxCloser final : public WindowDialogs, public PanelDialogs {
 public:
  struct Box {
    QString text;
    QMessageBox::Icon icon;
    QString detail;  // the informative text below the message
  };
  std::vector<Box> boxes;

  void ShowError(QWidget*, const ErrorBoxText& box) override {
    boxes.push_back({box.text, QMessageBox::Critical, box.detail});
  }
  void ShowMessage(QWidget*, const QString& text) override {
    boxes.push_back({text, QMessageBox::Information, {}});
  }
  void ShowAbout(QWidget*, const QString& title, const QString& text) override {
    boxes.push_back({title, QMessageBox::NoIcon, text});
  }
  QString ChooseReport(QWidget*) override {
    ++reportsAsked;
    return {};
  }
  int reportsAsked = 0;
  QString ChoosePicture(QWidget*, PictureFormat&) override { return {}; }
};

std::vector<SpinField*> Spins(const TForm1& form) {
  const auto& spins = form.Form().SpinEdits();
  return {spins.begin(), spins.end()};
}

std::vector<QString> SpinTexts(const TForm1& form) {
  std::vector<QString> texts;
  for (const SpinField* spin : Spins(form)) texts.push_back(spin->text());
  return texts;
}

std::vector<QString> Texts(std::initializer_list<const char*> texts) {
  std::vector<QString> out;
  for (const char* t : texts) out.push_back(QString::fromUtf8(t));
  return out;
}

// Waits, handling the window's events, until the run started last has ended and its box
// was closed.
::testing::AssertionResult RunEnds(const TForm1& form) {
  if (QTest::qWaitFor([&] { return !form.RunInProgress(); }, 120000)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the run did not end";
}

// Runs `action` once, when the gauge first shows a run between its start and its end.
void DuringTheRun(const TForm1& form, std::function<void()> action) {
  auto* connection = new QMetaObject::Connection;
  *connection = QObject::connect(form.Form().Gauge1(), &QProgressBar::valueChanged,
                                 [connection, action = std::move(action)](int value) {
                                   if (value <= 0 || value >= 100) return;
                                   QObject::disconnect(*connection);
                                   delete connection;
                                   action();
                                 });
}

QLineEdit* SeedField(const TForm1& form) { return form.findChild<QLineEdit*>("SeedField"); }
QLineEdit* SeedUsedField(const TForm1& form) { return form.findChild<QLineEdit*>("SeedUsedField"); }
const QWidget* SeedPanelOf(const TForm1& form) { return form.findChild<QWidget*>("SeedPanel"); }
const QWidget* SideColumnOf(const TForm1& form) { return form.findChild<QWidget*>("SideColumn"); }

// Shows the window and makes it the active one, as a user's click would; false when the
// window system does not expose or activate it.
bool ShowActive(QWidget& window) {
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return false;
  QApplication::setActiveWindow(&window);
  return QTest::qWaitForWindowActive(&window);
}

TEST(WindowTest, FirstStartShowsTheDefaultsAndCreatesTheSettingsFile) {
  TempDir dir;
  BoxCloser closer;
  TForm1 form(dir.Folder(), nullptr, nullptr, &closer, &closer);
  EXPECT_EQ(form.ProgramFolder(), dir.Folder());
  EXPECT_EQ(form.Form().Edit1()->text(), "300");
  EXPECT_EQ(form.Form().Edit2()->text(), "25.00");
  EXPECT_EQ(form.Form().Edit3()->text(), "0.700");
  EXPECT_EQ(form.Form().Edit4()->text(), "Kesmor1");
  EXPECT_EQ(SpinTexts(form), Texts({"1", "2", "3", "1", "2", "2", "5"}));
  EXPECT_EQ(ReadBytes(dir.Path("Quarnel.ini")), kDefaultIni);
  EXPECT_EQ(form.Form().Gauge1()->value(), 0);
}

TEST(WindowTest, StoredValuesAreShownAndStoredBackInTheirForms) {
  TempDir dir;
  WriteBytes(dir.Path("Quarnel.ini"),
             "[Tavi-10]\r\nKc=0.71234\r\nRc=25.456\r\nSizeMap=300.75\r\nNameGame=\xC8\xE3\xF0\xE0"
             "\r\nCountT=-3\r\nCountHW=100000\r\n");
  BoxCloser closer;
  TForm1 form(dir.Folder(), nullptr, nullptr, &closer, &closer);
  EXPECT_EQ(form.Form().Edit1()->text(), "300");
  EXPECT_EQ(form.Form().Edit2()->text(), "25.46");
  EXPECT_EQ(form.Form().Edit3()->text(), "0.712");
  EXPECT_EQ(form.Form().Edit4()->text(), QString::fromUtf8("Игра"));
  EXPECT_EQ(SpinTexts(form), Texts({"100000", "2", "3", "1", "2", "2", "-3"}));
  const std::string ini = ReadBytes(dir.Path("Quarnel.ini"));
  for (const char* line : {"Kc=0.7123\r\n", "Rc=25.46\r\n", "SizeMap=300\r\n",
                           "NameGame=\xC8\xE3\xF0\xE0\r\n", "CountT=-3\r\n"}) {
    EXPECT_NE(ini.find(line), std::string::npos) << line << " in " << ini;
  }
}

TEST(WindowTest, ShowsTheTextsOfTheDesign) {
  TempDir dir;
  BoxCloser closer;
  TForm1 form(dir.Folder(), nullptr, nullptr, &closer, &closer);
  EXPECT_EQ(form.objectName(), "Form1");
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Карта в формате отчетов Orbivex"));
  EXPECT_EQ(form.Form().Button2()->text(), QString::fromUtf8("Сделать отчет на 12 рас"));
  EXPECT_EQ(form.Form().Button2()->toolTip(), QString::fromUtf8("Отчет с жестко-случайной  картой"));
  EXPECT_EQ(form.Form().GroupBox1()->title(), QString::fromUtf8("Настройки : "));
  const struct {
    const char *name, *text;
  } labels[] = {
      {"Label1", "Размер Карты = "},
      {"Label2", "Размер Кластера = "},
      {"Label3", "Коэфф.удаления в паре кластеров ="},
      {"Label4", "Кол-во планет на расу :"},
      {"Label5", "HW = "},
      {"Label6", "DW = "},
      {"Label7", "Normal = "},
      {"Label8", "Super = "},
      {"Label9", "Big = "},
      {"Label10", "Rich = "},
      {"Label11", "Trash = "},
      {"Label12", "Имя партии : "},
  };
  for (const auto& c : labels) {
    const auto* label = form.findChild<QLabel*>(c.name);
    ASSERT_NE(label, nullptr) << c.name;
    EXPECT_EQ(label->text(), QString::fromUtf8(c.text)) << c.name;
    EXPECT_EQ(label->font().bold() && label->font().underline(), std::string(c.name) == "Label4")
        << c.name;
  }
  for (const char* name :
       {"Panel1",    "Panel2",    "Panel3",    "Panel4",    "Panel5",    "Panel6",   "Button2",
        "GroupBox1", "Gauge1",    "Edit1",     "Edit2",     "Edit3",     "Edit4",    "SpinEdit1",
        "SpinEdit2", "SpinEdit3", "SpinEdit4", "SpinEdit5", "SpinEdit6", "SpinEdit7"}) {
    EXPECT_NE(form.findChild<QWidget*>(name), nullptr) << name;
  }
  EXPECT_EQ(form.findChild<QWidget*>("SpinEdit4"), form.Form().SpinEdit(4));
  EXPECT_EQ(form.Form().Gauge1()->minimum(), 0);
  EXPECT_EQ(form.Form().Gauge1()->maximum(), 100);
  EXPECT_TRUE(form.Form().Gauge1()->isTextVisible());
  form.Form().Gauge1()->setValue(42);
  EXPECT_EQ(form.Form().Gauge1()->text(), "42%");
}

TEST(WindowTest, StartsCentredWithFocusOnTheButtonAndTabsInTheDesignOrder) {
  TempDir dir;
  BoxCloser closer;
  TForm1 form(dir.Folder(), nullptr, nullptr, &closer, &closer);
  ASSERT_TRUE(ShowActive(form));
  EXPECT_EQ(QApplication::focusWidget(), form.Form().Button2());

  const QPoint centre = form.screen()->availableGeometry().center();
  EXPECT_LE((form.frameGeometry().center() - centre).manhattanLength(), 4);

  // After the form, down its column: the seed fields, the sets of values (on the button's
  // strip), the list of what the last run used and
  // the figures; then the map panel's controls (the save button and the radius wait for a
  // map).
  const MapPanel& panel = *form.MapSide();
  const std::vector<QWidget*> expected = {form.Form().Edit1(),
                                          form.Form().Edit2(),
                                          form.Form().Edit3(),
                                          form.Form().SpinEdit(1),
                                          form.Form().SpinEdit(2),
                                          form.Form().SpinEdit(3),
                                          form.Form().SpinEdit(4),
                                          form.Form().SpinEdit(5),
                                          form.Form().SpinEdit(6),
                                          form.Form().SpinEdit(7),
                                          form.Form().Edit4(),
                                          SeedField(form),
                                          SeedUsedField(form),
                                          form.Presets()->List(),
                                          form.Presets()->SaveButton(),
                                          form.Choices()->MirrorBox(),
                                          form.Choices()->TriesField(),
                                          form.UsedValuesList()->List(),
                                          static_cast<QWidget*>(panel.Figures()->AllColumnsBox()),
                                          panel.Figures()->RaceTable(),
                                          panel.Figures()->SpreadTable(),
                                          panel.OpenButton(),
                                          panel.View(),
                                          form.Form().Button2()};
  for (QWidget* next : expected) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    // A spin field's focus lands on its inner line edit.
    if (focus != nullptr && qobject_cast<QAbstractSpinBox*>(focus->parentWidget()) != nullptr) {
      focus = focus->parentWidget();
    }
    ASSERT_EQ(focus, next) << next->objectName().toStdString() << " expected, got "
                           << (focus ? focus->objectName().toStdString() : "none");
  }
}

// A control's place in the window's coordinates.
QRect InForm(const TForm1& form, const QWidget* w) {
  return QRect(w->mapTo(&form, QPoint(0, 0)), w->size());
}

TEST(WindowTest, ControlsStandAtTheDesignPlacesAndKeepThemWhenTheWindowGrows) {
  TempDir dir;
  BoxCloser closer;
  TForm1 form(dir.Folder(), nullptr, nullptr, &closer, &closer);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  const struct {
    QLabel* label;
    QWidget* field;
  } pairs[] = {
      {form.Form().Label(1), form.Form().Edit1()},      {form.Form().Label(12), form.Form().Edit4()},     {form.Form().Label(2), form.Form().Edit2()},
      {form.Form().Label(3), form.Form().Edit3()},      {form.Form().Label(5), form.Form().SpinEdit(1)},  {form.Form().Label(6), form.Form().SpinEdit(2)},
      {form.Form().Label(7), form.Form().SpinEdit(3)},  {form.Form().Label(8), form.Form().SpinEdit(4)},  {form.Form().Label(9), form.Form().SpinEdit(5)},
      {form.Form().Label(10), form.Form().SpinEdit(6)}, {form.Form().Label(11), form.Form().SpinEdit(7)},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.label->objectName().toStdString());
    const QRect label = p.label->geometry(), field = p.field->geometry();
    EXPECT_EQ(p.label->parentWidget(), form.Form().GroupBox1());
    EXPECT_EQ(p.field->parentWidget(), form.Form().GroupBox1());
    // The whole caption is shown, on the field's left, on the field's line.
    EXPECT_GE(label.width(), p.label->sizeHint().width());
    EXPECT_LT(label.right(), field.left());
    EXPECT_LE(std::abs(label.center().y() - field.center().y()), 1);
  }
  // The rows and columns of the design.
  const auto top = [](const QWidget* w) { return w->geometry().top(); };
  const auto left = [](const QWidget* w) { return w->geometry().left(); };
  EXPECT_EQ(top(form.Form().Edit1()), top(form.Form().Edit4()));
  EXPECT_EQ(top(form.Form().Edit2()), top(form.Form().Edit3()));
  EXPECT_LT(form.Form().Edit1()->geometry().bottom(), top(form.Form().Edit2()));
  EXPECT_LT(form.Form().Edit2()->geometry().bottom(), top(form.Form().Label(4)));
  EXPECT_LT(form.Form().Label(4)->geometry().bottom(), top(form.Form().SpinEdit(1)));
  EXPECT_EQ(top(form.Form().SpinEdit(1)), top(form.Form().SpinEdit(2)));
  EXPECT_EQ(top(form.Form().SpinEdit(1)), top(form.Form().SpinEdit(3)));
  EXPECT_EQ(top(form.Form().SpinEdit(4)), top(form.Form().SpinEdit(5)));
  EXPECT_EQ(top(form.Form().SpinEdit(6)), top(form.Form().SpinEdit(7)));
  EXPECT_LT(form.Form().SpinEdit(1)->geometry().bottom(), top(form.Form().SpinEdit(4)));
  EXPECT_LT(form.Form().SpinEdit(4)->geometry().bottom(), top(form.Form().SpinEdit(6)));
  for (const QWidget* w : {form.Form().Label(2), form.Form().Label(4), form.Form().Label(5), form.Form().Label(8), form.Form().Label(10)}) {
    EXPECT_EQ(left(w), left(form.Form().Label(1))) << w->objectName().toStdString();
  }
  EXPECT_EQ(left(form.Form().Label(3)), left(form.Form().Label(12)));
  EXPECT_EQ(left(form.Form().Edit1()), left(form.Form().Edit2()));
  EXPECT_EQ(left(form.Form().SpinEdit(1)), left(form.Form().SpinEdit(4)));
  EXPECT_EQ(left(form.Form().SpinEdit(1)), left(form.Form().SpinEdit(6)));
  EXPECT_EQ(left(form.Form().SpinEdit(2)), left(form.Form().SpinEdit(5)));
  EXPECT_EQ(left(form.Form().SpinEdit(2)), left(form.Form().SpinEdit(7)));
  EXPECT_EQ(form.Form().Edit4()->geometry().right(), form.Form().Edit3()->geometry().right());
  EXPECT_LT(form.Form().Edit1()->geometry().right(), left(form.Form().Label(12)));

  // One scale across for the whole form: design distances 144 (Edit1 to Edit4) and 232
  // (SpinEdit1 to SpinEdit3), and 455 for the group box.
  const double across = (left(form.Form().Edit4()) - left(form.Form().Edit1())) / 144.0;
  EXPECT_NEAR((left(form.Form().SpinEdit(3)) - left(form.Form().SpinEdit(1))) / 232.0, across, 0.01);
  EXPECT_NEAR(form.Form().GroupBox1()->width() / 455.0, across, 0.01);
  EXPECT_NEAR(form.Form().Button2()->width() / 177.0, across, 0.01);
  // The form's own width: the map panel on its right is no part of the design.
  EXPECT_NEAR(InForm(form, form.MapSide()).left() / 475.0, across, 0.05);
  // Down, the rows 24 design pixels apart and the form's height in proportion: its column
  // down to the gauge strip, the frames around it and the strip along the bottom. At design
  // that is the window's inside (312 less its caption and borders): the button strip, the
  // group box with the room of the hidden lists, the gauge strip, the bottom strip and the
  // bevels of the three panels around them, 29 + 199 + 24 + 21 + 6.
  const double down = (top(form.Form().Edit2()) - top(form.Form().Edit1())) / 24.0;
  EXPECT_NEAR((top(form.Form().SpinEdit(6)) - top(form.Form().SpinEdit(1))) / 48.0, down, 0.03);
  const int frames =
      form.Form().Panel1()->frameWidth() + form.Form().Panel4()->frameWidth() + form.Form().Panel5()->frameWidth();
  EXPECT_NEAR((InForm(form, form.Form().Panel6()).bottom() + 1 + frames + form.Form().Panel3()->height()) / 279.0,
              down, 0.03);

  // The group box's caption is set into the frame's top edge.
  QStyleOptionGroupBox box;
  box.initFrom(form.Form().GroupBox1());
  box.text = form.Form().GroupBox1()->title();
  box.textAlignment = form.Form().GroupBox1()->alignment();
  box.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  box.lineWidth = 1;
  const QStyle* style = form.Form().GroupBox1()->style();
  const QRect caption =
      style->subControlRect(QStyle::CC_GroupBox, &box, QStyle::SC_GroupBoxLabel, form.Form().GroupBox1());
  const QRect frame =
      style->subControlRect(QStyle::CC_GroupBox, &box, QStyle::SC_GroupBoxFrame, form.Form().GroupBox1());
  EXPECT_LT(caption.top(), frame.top());
  EXPECT_GT(caption.bottom(), frame.top());
  EXPECT_GT(caption.left(), frame.left());

  // A larger window: every control where it was.
  std::vector<std::pair<const QWidget*, QRect>> places;
  for (const QWidget* w : form.findChildren<QWidget*>()) {
    if (!w->objectName().isEmpty()) places.emplace_back(w, InForm(form, w));
  }
  ASSERT_GE(places.size(), 32u);
  const QRect panel = InForm(form, form.MapSide());
  form.resize(form.size() + QSize(300, 200));
  QTest::qWait(20);
  for (const auto& [w, place] : places) {
    if (w == form.Form().Panel1() || w == form.Form().Panel4() || w == form.Form().Panel5()) continue;  // they hold the room
    if (w == form.Form().Panel3()) continue;  // the strip along the form's bottom edge
    // The map panel and the column below the form (the seed fields, the list of what the
    // last run used, the figures) take the room.
    if (w == form.MapSide() || form.MapSide()->isAncestorOf(w)) continue;
    if (w == SideColumnOf(form) || SideColumnOf(form)->isAncestorOf(w)) continue;
    EXPECT_EQ(InForm(form, w), place) << w->objectName().toStdString();
  }
  EXPECT_EQ(InForm(form, form.MapSide()), panel.adjusted(0, 0, 300, 200));
  // The seed fields right below the gauge strip, the empty strip along the window's bottom.
  EXPECT_EQ(InForm(form, SeedPanelOf(form)).top(), InForm(form, form.Form().Panel6()).bottom() + 1 + 2);
  EXPECT_EQ(InForm(form, form.Form().Panel3()).bottom(), form.height() - 1);
  EXPECT_EQ(form.Form().Panel3()->width(), form.width());
}

TEST(WindowTest, ReturnAndEnterOnTheFocusedButtonStartARun) {
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(key);
    TempDir dir;
    BoxCloser closer;
    TForm1 form(dir.Folder(), nullptr, nullptr, &closer, &closer);
    ASSERT_TRUE(ShowActive(form));
    ASSERT_TRUE(form.Form().Button2()->hasFocus());
    QTest::keyClick(form.Form().Button2(), key);
    ASSERT_TRUE(RunEnds(form));
    ASSERT_EQ(closer.boxes.size(), 1u);
    EXPECT_EQ(closer.boxes[0].text.toStdString(), "Ok. -> " + dir.Path("Kesmor1.rep"));
    EXPECT_EQ(form.Form().Gauge1()->value(), 100);
    EXPECT_EQ(form.Lists().planets.size(), 192u);
  }
}

TEST(ApplicationTest, QtSpeaksRussian) {
  const QString english = QStringLiteral("&Copy");
  ASSERT_EQ(QCoreApplication::translate("QLineEdit", "&Copy"), english);
  ASSERT_TRUE(SetUpApplication(*qApp));
  EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Copy"), QString::fromUtf8("&Копировать"));
  EXPECT_EQ(QCoreApplication::applicationName(), "Quarnel");
  for (QTranslator* t : qApp->findChildren<QTranslator*>()) QCoreApplication::removeTranslator(t);
  EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Copy"), english);
}

TEST(WindowTest, TypedValuesAreNotStoredOnClosing) {
  TempDir dir;
  BoxCloser closer;
  {
    TForm1 form(dir.Folder(), nullptr, nullptr, &closer, &closer);
    form.show();
    form.Form().Edit1()->setText("500");
    form.Form().Edit4()->setText("typed");
    form.Form().SpinEdit(1)->setValue(7);
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
  }
  EXPECT_EQ(ReadBytes(dir.Path("Quarnel.ini")), kDefaultIni);
  TForm1 again(dir.Folder(), nullptr, nullptr, &closer, &closer);
  EXPECT_EQ(again.Form().Edit1()->text(), "300");
  EXPECT_EQ(again.Form().Edit4()->text(), "Kesmor1");
  EXPECT_EQ(again.Form().SpinEdit(1)->text(), "1");
}

TEST(WindowTest, PressingTheButtonWritesTheReportAndConfirms) {
  TempDir dir;
  BoxCloser closer;
  TForm1 form(dir.Folder(), nullptr, nullptr, &closer, &closer);
  form.show();
  form.Form().Edit4()->setText(QString::fromUtf8("Игра 1"));
  QTest::mouseClick(form.Form().Button2(), Qt::LeftButton);
  ASSERT_TRUE(RunEnds(form));

  const std::string path = dir.Folder() + "Игра_1.rep";
  ASSERT_EQ(closer.boxes.size(), 1u);
  EXPECT_EQ(closer.boxes[0].text, QString::fromUtf8(("Ok. -> " + path).c_str()));
  EXPECT_EQ(closer.boxes[0].icon, QMessageBox::Information);
  const std::string report = ReadBytes(path);
  EXPECT_TRUE(report.starts_with("Orbivex \xC8\xE3\xF0\xE0 1 FULL Report Turn 0 \r\n"));
  EXPECT_NE(report.find("\r\nSize: 300 Planets: 192 Players: 12\r\n"), std::string::npos);
  EXPECT_TRUE(report.ends_with("\r\n"));
  std::string expected;
  for (const std::string_view line : form.Lists().report) expected.append(line).append("\r\n");
  EXPECT_EQ(report, expected);
  EXPECT_EQ(form.Lists().planets.size(), 192u);
  EXPECT_EQ(form.Form().Gauge1()->value(), 100);
  EXPECT_TRUE(form.Form().Button2()->isEnabled());
  EXPECT_NE(ReadBytes(dir.Path("Quarnel.ini")).find("NameGame=\xC8\xE3\xF0\xE0 1\r\n"),
            std::string::npos);
}

// A NUL in the stored name once cut the report's path short: a file "ab" without ".rep",
// confirmed. Control characters of any source go like blanks in the file's name.
TEST(WindowTest, ControlCharactersOfAStoredNameGoLikeBlanksInTheFileName) {
  const struct {
    std::string stored;  // NameGame in Quarnel.ini
    std::string file;
  } cases[] = {
      {std::string("ab\0cd", 5), "ab_cd.rep"},
      {"a\tb\x01" "c\x1b[7mX", "a_b_c_[7mX.rep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    WriteBytes(dir.Path("Quarnel.ini"), "[Tavi-10]\r\nNameGame=" + c.stored + "\r\n");
    BoxCloser closer;
    TForm1 form(dir.Folder(), nullptr, nullptr, &closer, &closer);
    form.show();
    QTest::mouseClick(form.Form().Button2(), Qt::LeftButton);
    ASSERT_TRUE(RunEnds(form));
    ASSERT_EQ(closer.boxes.size(), 1u);
    EXPECT_EQ(closer.boxes[0].text.toStdString(), "Ok. -> " + dir.Folder() + c.file);
    EXPECT_EQ(dir.Listing(), "Quarnel.ini\n" + c.file + "\n");
    EXPECT_TRUE(ReadBytes(dir.Path(c.file)).starts_with("Orbivex " + c.stored + " FULL Report"));
  }
}

TEST(WindowTest, BlankNameAndClearedSpinFields) {
  TempDir dir;
  BoxCloser closer;
  TForm1 form(dir.Folder(), nullptr, nullptr, &closer, &closer);
  form.show();
  form.Form().Edit4()->setText("   ");
  form.Form().SpinEdit(1)->clear();  // HW: no home worlds
  form.Form().SpinEdit(3)->clear();  // Normal
  form.Form().SpinEdit(7)->setValue(-3);
  // Typing: select everything in the field and delete it.
  form.Form().SpinEdit(6)->setFocus();
  form.Form().SpinEdit(6)->selectAll();
  QTest::keyClick(form.Form().SpinEdit(6), Qt::Key_Backspace);
  EXPECT_EQ(form.Form().SpinEdit(6)->text(), "");
  EXPECT_EQ(form.Form().SpinEdit(6)->ReadValue(), 0);

  QTest::mouseClick(form.Form().Button2(), Qt::LeftButton);
  ASSERT_TRUE(RunEnds(form));
  ASSERT_EQ(closer.boxes.size(), 1u);
  EXPECT_EQ(form.Form().Edit4()->text(), "kesmor1");
  const std::string ini = ReadBytes(dir.Path("Quarnel.ini"));
  for (const char* line : {"NameGame=kesmor1\r\n", "CountHW=0\r\n", "CountN=0\r\n", "CountR=0\r\n",
                           "CountT=-3\r\n", "CountDW=2\r\n"}) {
    EXPECT_NE(ini.find(line), std::string::npos) << line << " in " << ini;
  }
  // 2 daughter worlds, 1 super and 2 big planets per race.
  EXPECT_NE(ReadBytes(dir.Path("kesmor1.rep")).find("\r\nSize: 300 Planets: 60 Players: 12\r\n"),
            std::string::npos);
}

TEST(WindowTest, SpinFieldsHoldAnyIntegerStepOne) {
  SpinField spin;
  for (const int v : {-3, 100000, std::numeric_limits<int>::min(), 0}) {
    spin.setValue(v);
    EXPECT_EQ(spin.ReadValue(), v);
  }
  spin.setValue(-3);
  spin.stepUp();
  EXPECT_EQ(spin.text(), "-2");
  spin.setValue(std::numeric_limits<int>::max());
  spin.stepUp();
  EXPECT_EQ(spin.ReadValue(), std::numeric_limits<int>::max());
}

TEST(WindowTest, TheButtonIsRefusedDuringARun) {
  TempDir dir;
  BoxCloser closer;
  TForm1 form(dir.Folder(), nullptr, nullptr, &closer, &closer);
  form.show();
  bool ran = false, enabledDuringRun = true;
  int progressDuringRun = -1;
  DuringTheRun(form, [&] {
    ran = true;
    enabledDuringRun = form.Form().Button2()->isEnabled();
    progressDuringRun = form.Form().Gauge1()->value();
    QTest::mouseClick(form.Form().Button2(), Qt::LeftButton);  // refused
    form.Button2Click();                              // refused as well
  });
  QTest::mouseClick(form.Form().Button2(), Qt::LeftButton);
  EXPECT_TRUE(form.RunInProgress());
  ASSERT_TRUE(RunEnds(form));
  ASSERT_TRUE(ran);
  EXPECT_FALSE(enabledDuringRun);
  EXPECT_GT(progressDuringRun, 0);
  EXPECT_LT(progressDuringRun, 100);
  EXPECT_EQ(closer.boxes.size(), 1u);
  EXPECT_EQ(form.Lists().planets.size(), 192u);
  EXPECT_TRUE(form.Form().Button2()->isEnabled());
}

// The gauge of a run in the window takes the run's values in the run's order.
TEST(WindowTest, TheGaugeFollowsTheRunStepByStep) {
  TempDir dir;
  BoxCloser closer;
  TForm1 form(dir.Folder(), nullptr, nullptr, &closer, &closer);
  form.show();
  form.Form().Gauge1()->setValue(100);  // as after an earlier run
  std::vector<int> values;
  QObject::connect(form.Form().Gauge1(), &QProgressBar::valueChanged, [&](int v) { values.push_back(v); });
  QTest::mouseClick(form.Form().Button2(), Qt::LeftButton);
  ASSERT_TRUE(RunEnds(form));
  std::vector<int> expected;
  for (int v = 0; v <= 80; v += 2) expected.push_back(v);
  expected.push_back(100);
  EXPECT_EQ(values, expected);
}

// Notes whether a run was still going when the window left the screen.
class HiddenDuringRun : public QObject {
 public:
  explicit HiddenDuringRun(const TForm1& form) : form_(form) {}
  std::optional<bool> runGoing;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide && !runGoing) runGoing = form_.RunInProgress();
    return QObject::eventFilter(watched, event);
  }

 private:
  const TForm1& form_;
};

// Counts the paints of the widget it watches.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

// The report's steps reach the gauge in bursts: each value is set (and told), the gauge is
// painted once afterwards, not once for each value while the burst is handled.
TEST(WindowTest, ABurstOfGaugeValuesIsPaintedOnceAfterIt) {
  TempDir dir;
  BoxCloser closer;
  TForm1 form(dir.Folder(), nullptr, nullptr, &closer, &closer);
  ASSERT_TRUE(ShowActive(form));
  QProgressBar* gauge = form.Form().Gauge1();
  std::vector<int> values;
  QObject::connect(gauge, &QProgressBar::valueChanged, [&](int v) { values.push_back(v); });
  PaintCounter counter;
  gauge->installEventFilter(&counter);
  auto* runs = form.findChild<RunController*>();
  ASSERT_NE(runs, nullptr);
  for (int v = 28; v <= 80; v += 2) emit runs->Progress(v);
  EXPECT_EQ(counter.paints, 0);
  EXPECT_EQ(values.size(), 27u);
  EXPECT_EQ(gauge->value(), 80);
  QTRY_VERIFY_WITH_TIMEOUT(counter.paints >= 1, 5000);
}

// Closing the window during a run drops the run: the older report stays as it was, no
// temporary file is left, no box is shown, and the run is over when the window is closed.
// The window leaves the screen before the run is stopped and its state saved, which may take
// long on a busy disk.
TEST(WindowTest, ClosingDuringARunWritesNothing) {
  TempDir dir;
  const std::string older = "older report\r\n";
  WriteBytes(dir.Path("Kesmor1.rep"), older);
  {
    BoxCloser closer;
    TForm1 form(dir.Folder(), nullptr, nullptr, &closer, &closer);
    form.show();
    form.Form().SpinEdit(7)->setValue(20000);  // a run of seconds
    QTest::mouseClick(form.Form().Button2(), Qt::LeftButton);
    ASSERT_TRUE(form.RunInProgress());
    QTest::qWait(50);
    HiddenDuringRun hidden(form);
    form.installEventFilter(&hidden);
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(hidden.runGoing, std::optional<bool>(true));
    EXPECT_FALSE(form.RunInProgress());
    QTest::qWait(50);  // whatever the run had posted arrives now
    EXPECT_TRUE(closer.boxes.empty());
    EXPECT_TRUE(form.Lists().report.empty());
  }
  EXPECT_EQ(ReadBytes(dir.Path("Kesmor1.rep")), older);
  EXPECT_EQ(dir.Listing(), "Kesmor1.rep\nQuarnel.ini\n");
}

// Further presses of Space, or of any key, during a run reach no field: the focus waits on
// the gauge while Button2 is disabled, and goes back to Button2 afterwards.
TEST(WindowTest, KeysPressedDuringARunChangeNoField) {
  TempDir dir;
  BoxCloser closer;
  TForm1 form(dir.Folder(), nullptr, nullptr, &closer, &closer);
  ASSERT_TRUE(ShowActive(form));
  form.Form().Edit1()->setText("500");
  form.Form().SpinEdit(7)->setValue(2000);
  form.Form().Button2()->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  ASSERT_TRUE(form.RunInProgress());
  for (int i = 0; i < 5; ++i) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus, form.Form().Gauge1());
    QTest::keyClick(focus, Qt::Key_Space);
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_7);
  EXPECT_TRUE(form.RunInProgress());
  ASSERT_TRUE(RunEnds(form));
  EXPECT_EQ(form.Form().Edit1()->text(), "500");
  EXPECT_EQ(closer.boxes.size(), 1u);  // one run, one confirmation
  // The window's focus (the application's again once the box has gone) is on Button2.
  EXPECT_EQ(form.focusWidget(), form.Form().Button2());
  EXPECT_NE(ReadBytes(dir.Path("Kesmor1.rep")).find("\r\nSize: 500 Planets: 24132 "),
            std::string::npos);
}

// A map made from a fresh seed, shown after the run, is made again from that seed typed
// into the seed field (blanks around it ignored); the seed is not stored.
TEST(WindowTest, ATypedSeedMakesTheMapOfTheSeedShownAgain) {
  TempDir dir;
  BoxCloser closer;
  TForm1 form(dir.Folder(), nullptr, nullptr, &closer, &closer);
  form.show();
  ASSERT_TRUE(SeedUsedField(form)->text().isEmpty());
  QTest::mouseClick(form.Form().Button2(), Qt::LeftButton);
  ASSERT_TRUE(RunEnds(form));
  const QString shown = SeedUsedField(form)->text();
  bool number = false;
  shown.toULongLong(&number);
  ASSERT_TRUE(number) << shown.toStdString();
  const std::string first = ReadBytes(dir.Path("Kesmor1.rep"));

  // A second press without a seed makes another map.
  QTest::mouseClick(form.Form().Button2(), Qt::LeftButton);
  ASSERT_TRUE(RunEnds(form));
  EXPECT_NE(SeedUsedField(form)->text(), shown);
  EXPECT_FALSE(ReadBytes(dir.Path("Kesmor1.rep")) == first);

  QTest::keyClicks(SeedField(form), " " + shown + " ");
  QTest::mouseClick(form.Form().Button2(), Qt::LeftButton);
  ASSERT_TRUE(RunEnds(form));
  EXPECT_EQ(SeedUsedField(form)->text(), shown);
  EXPECT_TRUE(ReadBytes(dir.Path("Kesmor1.rep")) == first);
  EXPECT_EQ(closer.boxes.size(), 3u);
  EXPECT_EQ(ReadBytes(dir.Path("Quarnel.ini")), kDefaultIni);  // the eleven keys only

  // The shown seed can be selected and copied.
  SeedUsedField(form)->setFocus();
  SeedUsedField(form)->selectAll();
  QTest::keyClick(SeedUsedField(form), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), shown);
}

TEST(WindowTest, ASeedThatIsNoSeedShowsAnErrorAndWritesNothing) {
  for (const char* text : {"abc", "-1", "18446744073709551616", "1.5", "12 34", "１２"}) {
    SCOPED_TRACE(text);
    TempDir dir;
    BoxCloser closer;
    TForm1 form(dir.Folder(), nullptr, nullptr, &closer, &closer);
    form.show();
    form.Form().Edit1()->setText("500");
    form.Form().Edit4()->setText("");
    SeedField(form)->setText(QString::fromUtf8(text));
    QTest::mouseClick(form.Form().Button2(), Qt::LeftButton);
    ASSERT_TRUE(RunEnds(form));
    ASSERT_EQ(closer.boxes.size(), 1u);
    EXPECT_EQ(closer.boxes[0].text,
              QString::fromUtf8("Зерно должно быть целым числом от 0 до 18446744073709551615"));
    EXPECT_EQ(closer.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(ReadBytes(dir.Path("Quarnel.ini")), kDefaultIni);
    EXPECT_EQ(dir.Listing(), "Quarnel.ini\n");
    EXPECT_EQ(form.Form().Edit4()->text(), "");
    EXPECT_TRUE(SeedUsedField(form)->text().isEmpty());
    EXPECT_TRUE(form.Form().Button2()->isEnabled());
  }
}

TEST(WindowTest, NewControlsSitBelowTheFormAndHaveNames) {
  TempDir dir;
  BoxCloser closer;
  TForm1 form(dir.Folder(), nullptr, nullptr, &closer, &closer);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  for (const char* name : {"SeedPanel", "SeedField", "SeedUsedField", "PlanetsPlaced"}) {
    const QWidget* widget = form.findChild<QWidget*>(name);
    ASSERT_NE(widget, nullptr) << name;
    EXPECT_FALSE(widget->accessibleName().isEmpty()) << name;
  }
  EXPECT_TRUE(SeedUsedField(form)->isReadOnly());
  // Right below the form's gauge strip, above the strip along the window's bottom, no wider
  // than the form.
  const QRect panel = InForm(form, SeedPanelOf(form));
  EXPECT_GT(panel.top(), InForm(form, form.Form().Panel6()).bottom());
  EXPECT_LT(panel.bottom(), InForm(form, form.Form().Panel3()).top());
  EXPECT_LE(SeedPanelOf(form)->sizeHint().width(), form.Form().GroupBox1()->width());
}

TEST(WindowTest, OpensAtASizeThatShowsTheFormAndAUsefulView) {
  const QSize form(587, 330);
  struct {
    QSize available, expected;
  } cases[] = {
      {{1280, 800}, {1216, 760}},    // the screen it is laid out for
      {{1280, 770}, {1216, 731}},    // with a panel of the desktop
      {{1920, 1080}, {1627, 1000}},  // the form and the panel's room, no more
      {{800, 600}, {760, 570}},     {{400, 300}, {587, 330}},  // never smaller than the form
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.available.width()) + "x" + std::to_string(c.available.height()));
    EXPECT_EQ(OpeningWindowSize(form, c.available), c.expected);
  }

  // On the test's screen of 1280 × 800: the whole window on it, the view beside the form.
  TempDir dir;
  BoxCloser closer;
  TForm1 window(dir.Folder(), nullptr, nullptr, &closer, &closer);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(window.screen()->availableGeometry().contains(window.frameGeometry()));
  const MapView* view = window.MapSide()->View();
  EXPECT_GE(view->width(), 500);
  EXPECT_GE(view->height(), 300);
  EXPECT_GT(InForm(window, view).left(), InForm(window, window.Form().GroupBox1()).right());
}

// Waits until the widget's size has stayed the same for 200 ms (at most 10 s): the figures'
// columns, fitted to their new contents, widen the form's column in steps.
void WaitForTheLayout(const QWidget& widget) {
  QSize last = widget.size();
  int still = 0;
  for (int waited = 0; still < 4 && waited < 10000; waited += 50) {
    QTest::qWait(50);
    still = widget.size() == last ? still + 1 : 0;
    last = widget.size();
  }
}

// Whether the whole of a cell is in the table's viewport.
bool CellShown(const QTableView* table, int row, int column) {
  const QRect cell = table->visualRect(table->model()->index(row, column));
  return !cell.isEmpty() && table->viewport()->rect().contains(cell);
}

// After a run on the 1280 × 800 screen: the map view is the largest part of the window, the
// twelve races and the columns shown stand in the table without scrolling, the spreads and
// the map-wide counts are in view.
TEST(WindowTest, At1280x800TheMapIsLargestAndTheFiguresNeedNoScrolling) {
  TempDir dir;
  BoxCloser closer;
  TForm1 form(dir.Folder(), nullptr, nullptr, &closer, &closer);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.Button2Click();
  ASSERT_TRUE(RunEnds(form));
  MapPanel& panel = *form.MapSide();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.Busy(); }, 20000));
  WaitForTheLayout(*panel.View());

  const QSize view = panel.View()->size();
  EXPECT_GE(view.width() * view.height(), 0.45 * form.width() * form.height())
      << view.width() << "x" << view.height() << " in " << form.width() << "x" << form.height();

  const FiguresTable& figures = *panel.Figures();
  const QTableView* races = figures.RaceTable();
  ASSERT_EQ(races->model()->rowCount(), kRaceCount);
  int shown = 0;
  for (int c = 0; c < races->model()->columnCount(); ++c) {
    if (races->isColumnHidden(c)) continue;
    ++shown;
    for (int r = 0; r < kRaceCount; ++r) {
      EXPECT_TRUE(CellShown(races, r, c)) << "row " << r << ", column " << c;
    }
  }
  // Race, home, the two distances, in R, the kinds, resources, contested at the least.
  EXPECT_GE(shown, 8);
  EXPECT_FALSE(races->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(races->verticalScrollBar()->isVisible());
  const QTableView* spreads = figures.SpreadTable();
  for (int r = 0; r < 4; ++r) EXPECT_TRUE(CellShown(spreads, r, 0)) << "spread row " << r;
  const QRect inside = form.rect();
  for (const QWidget* w :
       {static_cast<const QWidget*>(spreads), static_cast<const QWidget*>(figures.CountsLabel())}) {
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(inside.contains(InForm(form, w))) << w->objectName().toStdString();
  }
  const QLabel* counts = figures.CountsLabel();
  EXPECT_GE(counts->height(), counts->heightForWidth(counts->width()));
}

// Calls `changed` at every change of a widget's width, after it.
class WidthWatch : public QObject {
 public:
  WidthWatch(QWidget* widget, std::function<void(int width)> changed)
      : changed_(std::move(changed)) {
    widget->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      const auto* resize = static_cast<QResizeEvent*>(event);
      if (resize->size().width() != resize->oldSize().width()) changed_(resize->size().width());
    }
    return false;
  }

 private:
  std::function<void(int)> changed_;
};

// A window that presses its button with 300 Trash a race: figures wider than the empty tables.
struct WideFiguresWindow {
  TempDir dir;
  BoxCloser closer;
  TForm1 form{dir.Folder(), nullptr, nullptr, &closer, &closer};
  MapPanel& panel = *form.MapSide();
  FiguresTable& figures = *panel.Figures();
  WideFiguresWindow() {
    form.Form().SpinEdit(7)->setValue(300);
    form.show();
  }
};

// New figures of another width change the figures table's width, and with it the window's
// layout, in a turn of the event loop of their own, not in the turn that shows them (that
// would lay out and paint the whole window anew with the figures): wider ones (the window's
// first, or a larger map's) come after the table has taken their room, narrower ones (a
// smaller map's) stand in the room of the ones before until a later turn.
TEST(WindowTest, FiguresOfAnotherWidthChangeTheTablesWidthInATurnOfTheirOwn) {
  WideFiguresWindow window;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.form));
  WaitForTheLayout(window.figures);
  std::vector<std::pair<int, bool>> widths;  // each new width, and whether room was being made
  WidthWatch watch(&window.figures, [&](int width) {
    widths.emplace_back(width, window.figures.ReservedWidth() > 0);
  });
  std::vector<int> reservedWhenShown;
  QObject::connect(&window.panel, &MapPanel::RequestDone,
                   [&] { reservedWhenShown.push_back(window.figures.ReservedWidth()); });
  const struct {
    const char* what;
    int trash;
    bool wider;
  } cases[] = {{"the window's first figures", 300, true},
               {"a smaller map's", 10, false},
               {"a larger map's", 300, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    widths.clear();
    reservedWhenShown.clear();
    const int before = window.figures.width();
    const int asked = window.figures.sizeHint().width();
    window.form.Form().SpinEdit(7)->setValue(c.trash);
    window.form.Button2Click();
    ASSERT_TRUE(RunEnds(window.form));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.panel.Busy(); }, 20000));
    WaitForTheLayout(window.form);

    ASSERT_TRUE(window.figures.HasFigures());
    EXPECT_EQ(window.figures.ReservedWidth(), 0);
    ASSERT_FALSE(widths.empty());
    if (c.wider) {
      EXPECT_GT(window.figures.width(), before);
      for (const auto& [width, makingRoom] : widths) EXPECT_TRUE(makingRoom) << "to " << width;
    } else {
      EXPECT_LT(window.figures.width(), before);
      EXPECT_EQ(reservedWhenShown, std::vector<int>{asked});
    }
  }
}

// A report asked for while the table takes the room for a run's figures is what the panel
// shows; the run's figures, older, are not shown.
TEST(WindowTest, ARequestWhileTheRoomIsMadeSupersedesTheRunsFigures) {
  WideFiguresWindow window;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.form));
  const QString report = QString::fromStdString(window.dir.Path("Kesmor1.rep"));
  bool asked = false;
  WidthWatch watch(&window.figures, [&](int) {
    if (asked || window.figures.ReservedWidth() == 0) return;
    asked = true;
    QMetaObject::invokeMethod(&window.panel, [&] { window.panel.OpenReport(report); },
                              Qt::QueuedConnection);
  });
  QSignalSpy shown(&window.panel, &MapPanel::RequestDone);
  window.form.Button2Click();
  ASSERT_TRUE(RunEnds(window.form));
  ASSERT_TRUE(QTest::qWaitFor([&] { return asked && !window.panel.Busy(); }, 20000));
  QTest::qWait(20);  // a late result, were there one, would arrive now

  EXPECT_EQ(shown.count(), 1);
  EXPECT_TRUE(window.panel.Status()->text().startsWith(QString::fromUtf8("Отчёт Kesmor1.rep")))
      << window.panel.Status()->text().toStdString();
  EXPECT_TRUE(window.figures.HasFigures());
}

TEST(WindowTest, AfterARunThePanelShowsItsMapAndWhatItUsed) {
  TempDir dir;
  BoxCloser closer;
  TForm1 form(dir.Folder(), nullptr, nullptr, &closer, &closer);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.Form().Edit3()->setText(QStringLiteral("0,5"));
  form.Form().Edit2()->setText(QStringLiteral("30"));
  form.Button2Click();
  ASSERT_TRUE(RunEnds(form));
  MapPanel& panel = *form.MapSide();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.Busy(); }, 20000));

  const Map* shown = panel.View()->CurrentMap();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(SamePlanets(*shown, MapFromRun(form.Lists().planets, 300, 30)));
  EXPECT_TRUE(shown->unspaced.has_value());
  EXPECT_EQ(panel.Figures()->RadiusBox()->value(), 30);
  EXPECT_EQ(panel.Status()->text(), QString::fromUtf8("Последний запуск — планет: 192"));
  const QListWidget* used = form.UsedValuesList()->List();
  ASSERT_EQ(used->count(), 11);
  EXPECT_EQ(used->item(3)->text(), QString::fromUtf8("Коэфф.: «0,5» — не число, взято 0.7000"));
  EXPECT_EQ(form.Form().Edit3()->text(), "0,5");  // the field keeps its text

  // A report opened in the panel replaces the map; the form's fields stay as typed, and the
  // settings file as the run left it.
  form.Form().Edit1()->setText(QStringLiteral("abc"));
  const std::string ini = ReadBytes(dir.Path("Quarnel.ini"));
  panel.OpenReport(QString::fromStdString(dir.Path("Kesmor1.rep")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.Busy(); }, 20000));
  EXPECT_NE(panel.View()->CurrentMap(), shown);
  EXPECT_EQ(panel.View()->CurrentMap()->planets.size(), 192u);
  EXPECT_EQ(form.Form().Edit1()->text(), "abc");
  EXPECT_EQ(form.Form().Edit2()->text(), "30");
  EXPECT_EQ(form.Form().Edit3()->text(), "0,5");
  EXPECT_EQ(form.Form().Edit4()->text(), "Kesmor1");
  EXPECT_EQ(ReadBytes(dir.Path("Quarnel.ini")), ini);
  EXPECT_EQ(closer.boxes.size(), 1u);  // the run's confirmation only
}

// The disk, noting the folders cleaned of stale temporary files and the files replaced.
class NotingFileSystem : public DiskFileSystem {
 public:
  int RemoveStaleTemporaries(const std::string& folder) override {
    calls.push_back("clean " + folder);
    return DiskFileSystem::RemoveStaleTemporaries(folder);
  }
  std::unique_ptr<TemporaryFile> CreateReplacement(const std::string& path) override {
    calls.push_back("replace " + path);
    return DiskFileSystem::CreateReplacement(path);
  }
  std::vector<std::string> calls;
};

TEST(WindowTest, StartUpFirstRemovesWhatAKilledSaveLeftInTheSettingsFolder) {
  TempDir dir;
  WriteBytes(dir.Path(".qtmp.Stale1"), "left by a killed save");
  NotingFileSystem files;
  BoxCloser closer;
  TForm1 form(dir.Folder(), nullptr, &files, &closer, &closer);
  ASSERT_GE(files.calls.size(), 2u);
  EXPECT_EQ(files.calls[0], "clean " + dir.Folder());
  EXPECT_EQ(files.calls[1], "replace " + dir.Path("Quarnel.ini"));
  EXPECT_EQ(dir.Listing(), "Quarnel.ini\n");
}

TEST(WindowTest, ErrorsAreShownInAnErrorBoxAndTheWindowGoesOn) {
  const struct {
    std::function<void(TForm1&, const TempDir&)> prepare;
    std::string expected;  // after the folder
    std::string detail;    // below it, with {} for the folder
    int progress;
    bool failReportWrite = false;  // the report's bytes fail part way (the settings fit)
  } cases[] = {
      {[](TForm1&, const TempDir& dir) {
         std::filesystem::create_directory(dir.Path("Kesmor1.rep"));
       },
       "Cannot create file {}Kesmor1.rep", SystemReason(EISDIR), 80},
      {[](TForm1& form, const TempDir&) { form.Form().SpinEdit(7)->setValue(100000); },
       "Слишком много планет: 1200132 (не больше 1000000). Уменьшите количество планет на "
       "расу.",
       "", 0},
      // The message names no file: the detail does.
      {[](TForm1&, const TempDir& dir) { WriteBytes(dir.Path("Kesmor1.rep"), "older report"); },
       "Stream write error", "{}Kesmor1.rep: " + testing::InjectedReason(), 80, true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    FileFaults faults;  // none until the click
    FaultyFileSystem files(faults);
    BoxCloser closer;
    TForm1 form(dir.Folder(), nullptr, &files, &closer, &closer);
    form.show();
    c.prepare(form, dir);
    if (c.failReportWrite) faults.fail_write_at = 4096;
    QTest::mouseClick(form.Form().Button2(), Qt::LeftButton);
    ASSERT_TRUE(RunEnds(form));
    if (c.failReportWrite) {
      EXPECT_EQ(ReadBytes(dir.Path("Kesmor1.rep")), "older report");
    }
    std::string expected = c.expected, detail = c.detail;
    for (std::string* text : {&expected, &detail}) {
      if (const auto at = text->find("{}"); at != std::string::npos) {
        text->replace(at, 2, dir.Folder());
      }
    }
    ASSERT_EQ(closer.boxes.size(), 1u) << expected;
    EXPECT_EQ(closer.boxes[0].text.toStdString(), expected);
    EXPECT_EQ(closer.boxes[0].detail.toStdString(), detail);
    EXPECT_EQ(closer.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(form.Form().Gauge1()->value(), c.progress) << expected;
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Form().Button2()->isEnabled());
  }
}

TEST(WindowTest, UnwritableSettingsFileAtStartShowsOneErrorAndTheLoadedValues) {
  TempDir dir;
  WriteBytes(dir.Path("Quarnel.ini"), "[Tavi-10]\r\nSizeMap=500\r\n");
  FileFaults faults;
  faults.fail_create = true;
  FaultyFileSystem files(faults);
  BoxCloser closer;
  TForm1 form(dir.Folder(), nullptr, &files, &closer, &closer);
  ASSERT_EQ(closer.boxes.size(), 1u);
  EXPECT_EQ(closer.boxes[0].text.toStdString(), "Unable to write to " + dir.Path("Quarnel.ini"));
  EXPECT_EQ(closer.boxes[0].icon, QMessageBox::Critical);
  EXPECT_EQ(form.Form().Edit1()->text(), "500");
  EXPECT_EQ(form.Form().Edit2()->text(), "25.00");
  EXPECT_EQ(ReadBytes(dir.Path("Quarnel.ini")), "[Tavi-10]\r\nSizeMap=500\r\n");
}

// The user's home for the standard locations while it lives: HOME set to `home`, and no
// XDG_CONFIG_HOME, so that the configuration folder is home/.config and the documents
// home/Documents.
class HomeScope {
 public:
  explicit HomeScope(const std::string& home)
      : home_(qgetenv("HOME")),
        config_(qgetenv("XDG_CONFIG_HOME")),
        hadConfig_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
    qputenv("HOME", QByteArray::fromStdString(home));
    qunsetenv("XDG_CONFIG_HOME");
  }
  ~HomeScope() {
    qputenv("HOME", home_);
    if (hadConfig_) qputenv("XDG_CONFIG_HOME", config_);
  }
  HomeScope(const HomeScope&) = delete;
  HomeScope& operator=(const HomeScope&) = delete;

 private:
  QByteArray home_, config_;
  bool hadConfig_;
};

TEST(WindowTest, FilesGoBesideTheProgramOrToTheUsersFolders) {
  const char kOlderIni[] = "[Tavi-10]\r\nSizeMap=500\r\n";
  const struct {
    const char* name;
    bool programReadOnly, homeReadOnly;
    bool configIsAFile;          // ~/.config/Quarnel is a file
    const char* settingsFolder;  // {program}/ or {home}/.config/Quarnel/
    const char* reportFolder;
    // The error boxes at start and after one press, each "<text> | <detail>".
    std::vector<std::string> errors;
  } cases[] = {
      {"writable program folder", false, false, false, "{program}", "{program}", {}},
      {"read-only program folder",
       true,
       false,
       false,
       "{home}/.config/Quarnel/",
       "{home}/Documents/Quarnel/",
       {}},
      // The boxes name the file that was really tried, in the user's folder, and say why.
      {"neither writable",
       true,
       true,
       false,
       "{home}/.config/Quarnel/",
       "{home}/Documents/Quarnel/",
       {"Unable to write to {home}/.config/Quarnel/Quarnel.ini | No such file or directory",
        "Unable to write to {home}/.config/Quarnel/Quarnel.ini | No such file or directory"}},
      {"the user's folder a file",
       true,
       false,
       true,
       "{home}/.config/Quarnel/",
       "{home}/Documents/Quarnel/",
       {"Unable to write to {home}/.config/Quarnel/Quarnel.ini | Not a directory",
        "Unable to write to {home}/.config/Quarnel/Quarnel.ini | Not a directory"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir root;
    const std::string program = root.Path("program") + "/", home = root.Path("home");
    const auto expand = [&](std::string text) {
      for (const auto& [key, value] :
           {std::pair<std::string, std::string>{"{program}", program}, {"{home}", home}}) {
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key)) {
          text.replace(at, key.size(), value);
        }
      }
      return text;
    };
    std::filesystem::create_directories(home);
    // The program folder holds an older settings file, the home folder nothing.
    TmpfsMount programFs(program, "size=1m");
    std::optional<TmpfsMount> homeFs;
    if (c.homeReadOnly) homeFs.emplace(home, "size=1m", MS_RDONLY);
    if (!programFs.mounted() || (homeFs && !homeFs->mounted())) {
      GTEST_SKIP() << "cannot mount a tmpfs here: " << programFs.error();
    }
    WriteBytes(program + "Quarnel.ini", kOlderIni);
    if (c.configIsAFile) {
      std::filesystem::create_directories(home + "/.config");
      WriteBytes(home + "/.config/Quarnel", "a file");
    }
    if (c.programReadOnly) {
      ASSERT_TRUE(programFs.Remount(MS_RDONLY));
    }
    HomeScope scope(home);

    BoxCloser closer;
    TForm1 form(program, nullptr, nullptr, &closer, &closer);
    form.show();
    EXPECT_EQ(form.SettingsFolder(), expand(c.settingsFolder));
    // What the program folder held is what the window shows.
    EXPECT_EQ(form.Form().Edit1()->text(), c.settingsFolder == std::string("{program}") ? "500" : "300");
    QTest::mouseClick(form.Form().Button2(), Qt::LeftButton);
    ASSERT_TRUE(RunEnds(form));

    std::vector<std::string> boxes;
    for (const auto& b : closer.boxes) {
      boxes.push_back(b.text.toStdString() +
                      (b.icon == QMessageBox::Critical ? " | " + b.detail.toStdString() : ""));
    }
    std::vector<std::string> expected;
    for (const auto& e : c.errors) expected.push_back(expand(e));
    if (expected.empty()) {
      expected.push_back("Ok. -> " + expand(c.reportFolder) + "Kesmor1.rep");
      const std::string stored = "SizeMap=" + form.Form().Edit1()->text().toStdString() + "\r\n";
      EXPECT_NE(ReadBytes(expand(c.settingsFolder) + "Quarnel.ini").find(stored),
                std::string::npos);
      EXPECT_TRUE(ReadBytes(expand(c.reportFolder) + "Kesmor1.rep").starts_with("Orbivex Kesmor1"));
    }
    EXPECT_EQ(boxes, expected);
    if (c.programReadOnly) {
      // Nothing lost: the older settings file is as it was, and nothing else is there.
      EXPECT_EQ(ReadBytes(program + "Quarnel.ini"), kOlderIni);
      EXPECT_FALSE(std::filesystem::exists(program + "Kesmor1.rep"));
    } else if (!c.configIsAFile) {
      EXPECT_FALSE(std::filesystem::exists(home + "/.config"));
      EXPECT_FALSE(std::filesystem::exists(home + "/Documents"));
    }
  }
}

// Sets environment variables for its lifetime (nullptr: unset), then puts back what was.
class EnvironmentScope {
 public:
  EnvironmentScope(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      if (value) {
        ::setenv(name, value, 1);
      } else {
        ::unsetenv(name);
      }
    }
  }
  ~EnvironmentScope() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  EnvironmentScope(const EnvironmentScope&) = delete;
  EnvironmentScope& operator=(const EnvironmentScope&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A relative XDG_CONFIG_HOME, or a relative documents entry, is ignored as the XDG rules say,
// not taken in the working folder.
TEST(UserFoldersTest, RelativeXdgPathsAreIgnored) {
  TempDir dir;
  const std::string home = dir.Path("home"), config = dir.Path("cfg");
  std::filesystem::create_directories(config);
  const struct {
    const char* name;
    std::optional<std::string> xdgConfig;
    const char* documentsEntry;  // XDG_DOCUMENTS_DIR in user-dirs.dirs; nullptr: no file
    std::string settings, reports;
  } cases[] = {
      {"unset", std::nullopt, nullptr, home + "/.config/Quarnel/", home + "/Documents/Quarnel/"},
      {"absolute", config, nullptr, config + "/Quarnel/", home + "/Documents/Quarnel/"},
      {"relative", std::string("rel/cfg"), nullptr, home + "/.config/Quarnel/",
       home + "/Documents/Quarnel/"},
      {"documents under home", config, "\"$HOME/Docs\"", config + "/Quarnel/",
       home + "/Docs/Quarnel/"},
      {"documents relative", config, "\"docs\"", config + "/Quarnel/",
       home + "/Documents/Quarnel/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(config + "/user-dirs.dirs");
    if (c.documentsEntry) {
      WriteBytes(config + "/user-dirs.dirs", std::string("XDG_DOCUMENTS_DIR=") + c.documentsEntry + "\n");
    }
    const EnvironmentScope scope(
        {{"HOME", home.c_str()}, {"XDG_CONFIG_HOME", c.xdgConfig ? c.xdgConfig->c_str() : nullptr}});
    EXPECT_EQ(UserSettingsFolder(), c.settings);
    IgnoreRelativeXdgPaths();
    EXPECT_EQ(UserSettingsFolder(), c.settings);
    EXPECT_EQ(UserReportsFolder(), c.reports);
    EXPECT_EQ(std::getenv("XDG_CONFIG_HOME") != nullptr, c.xdgConfig && c.xdgConfig->starts_with('/'));
  }
}

// The window's state file: the size, the file dialogs' folder and the last report written
// come back at the next start, in a file of the window's own, not in the settings file; a
// report gone since is no error.
TEST(WindowTest, TheNextStartFindsTheSizeTheFolderAndTheLastReport) {
  TempDir dir;
  const std::string statePath = WindowStatePath();
  ASSERT_FALSE(statePath.empty());
  std::filesystem::remove(statePath);
  BoxCloser closer;
  {
    TForm1 form(dir.Folder(), nullptr, nullptr, &closer, &closer);
    form.show();
    EXPECT_EQ(closer.Folder().toStdString(), dir.Folder());  // where the reports go
    form.resize(1000, 700);
    form.Button2Click();
    ASSERT_TRUE(RunEnds(form));
    closer.SetFolder(QString::fromStdString(dir.Path("elsewhere")));
    std::filesystem::create_directory(dir.Path("elsewhere"));
    form.Choices()->SetMirror(true);
    form.Choices()->SetTries(7);
    form.MapSide()->Figures()->AllColumnsBox()->setChecked(true);
    ASSERT_TRUE(form.close());
  }
  EXPECT_EQ(ReadBytes(dir.Path("Quarnel.ini")), kDefaultIni);
  EXPECT_NE(ReadBytes(statePath).find("run/lastReport=" + dir.Path("Kesmor1.rep")),
            std::string::npos);

  closer.SetFolder({});
  TForm1 again(dir.Folder(), nullptr, nullptr, &closer, &closer);
  again.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
  EXPECT_EQ(again.size(), QSize(1000, 700));
  EXPECT_EQ(closer.Folder().toStdString(), dir.Path("elsewhere"));
  EXPECT_TRUE(again.Choices()->Mirror());
  EXPECT_EQ(again.Choices()->Tries(), 7);
  EXPECT_TRUE(again.MapSide()->Figures()->AllColumnsBox()->isChecked());
  // Back to the first start's choices, for the tests after this one in the same process.
  again.Choices()->SetMirror(false);
  again.Choices()->SetTries(1);
  again.MapSide()->Figures()->AllColumnsBox()->setChecked(false);
  MapPanel& panel = *again.MapSide();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.Busy(); }, 20000));
  EXPECT_EQ(panel.Status()->text(), QString::fromUtf8("Отчёт Kesmor1.rep — планет: 192"));
  ASSERT_TRUE(again.close());

  std::filesystem::remove(dir.Path("Kesmor1.rep"));
  TForm1 third(dir.Folder(), nullptr, nullptr, &closer, &closer);
  QTest::qWait(50);
  EXPECT_FALSE(third.MapSide()->Busy());
  EXPECT_EQ(third.MapSide()->Status()->text(), QString::fromUtf8("Карты нет"));
  EXPECT_EQ(closer.boxes.size(), 1u);  // the first run's confirmation only
}

// Ctrl+O asks for a report, F1 shows About (the version, the licence, the two folders the
// program writes to), Ctrl+Q closes; a report dropped on the window opens in the map panel.
TEST(WindowTest, ShortcutsAboutAndADroppedReport) {
  TempDir dir;
  BoxCloser closer;
  TForm1 form(dir.Folder(), nullptr, nullptr, &closer, &closer);
  ASSERT_TRUE(ShowActive(form));
  QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(closer.reportsAsked, 1);
  QTest::keyClick(&form, Qt::Key_F1);
  ASSERT_EQ(closer.boxes.size(), 1u);
  const QString about = closer.boxes[0].detail;
  for (const std::string& part : {std::string("Quarnel ") + QUARNEL_VERSION, std::string("MIT"),
                                  dir.Path("Quarnel.ini"), "Отчёты: " + dir.Folder()}) {
    EXPECT_TRUE(about.contains(QString::fromStdString(part))) << part;
  }

  // A run's report dropped on the window.
  form.Button2Click();
  ASSERT_TRUE(RunEnds(form));
  MapPanel& panel = *form.MapSide();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.Busy(); }, 20000));
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.Path("Kesmor1.rep")))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &drop);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.Busy(); }, 20000));
  EXPECT_EQ(panel.Status()->text(), QString::fromUtf8("Отчёт Kesmor1.rep — планет: 192"));
  // Not a report: refused.
  QMimeData text;
  text.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.Path("Quarnel.ini")))});
  QDragEnterEvent other(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  other.ignore();
  QApplication::sendEvent(&form, &other);
  EXPECT_FALSE(other.isAccepted());

  QTest::keyClick(&form, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(form.isVisible());
}

TEST(EncodingTest, WindowsCodePageAtTheEdge) {
  const struct {
    const char* utf8;
    std::string cp1251;
  } cases[] = {
      {"Kesmor1", "Kesmor1"},
      {"Игра №1 ёЁ", "\xC8\xE3\xF0\xE0 \xB9\x31 \xB8\xA8"},
      {"a€b",
       "a\x88"
       "b"},
      {"中x", "?x"},                // no such character in Windows-1251
      {"\xF0\x9F\x99\x82!", "?!"},  // one character outside the basic plane
      {"\x1A", "\x1A"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToCp1251(QString::fromUtf8(c.utf8)), c.cp1251) << c.utf8;
  }
  for (const auto& c : cases) {
    if (c.cp1251.find('?') != std::string::npos) continue;
    EXPECT_EQ(FromCp1251(c.cp1251), QString::fromUtf8(c.utf8)) << c.utf8;
  }
}


// The report a press of the defaults with `seed` writes, made by the session without the
// window.
std::string ReportOfSeed(std::uint64_t seed, bool mirror) {
  TempDir dir;
  RunFields fields = testing::DefaultFields();
  fields.seed = std::to_string(seed);
  RunOptions options;
  options.mirror = mirror;
  const RunOutcome outcome =
      Button2Run(fields, RunPaths{dir.Folder(), dir.Folder()}, RealFileSystem(), options);
  return ReadBytes(outcome.reportPath);
}

// A press of three tries: the tries listed, the lowest score's report written (the earliest
// of equal ones), its seed making the same report again; a try chosen shows its map, and the
// button writes that try's report instead.
TEST(WindowTest, TriesKeepTheFairestAndAChosenTryCanBeShownAndWritten) {
  TempDir dir;
  BoxCloser closer;
  TForm1 form(dir.Folder(), nullptr, nullptr, &closer, &closer);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  constexpr std::uint64_t kSeed = 77;
  constexpr int kTries = 3;
  SeedField(form)->setText(QString::number(kSeed));
  form.Choices()->SetTries(kTries);
  form.Button2Click();
  ASSERT_TRUE(RunEnds(form));

  // The scores worked out without the window.
  const Settings used = AsStored(SettingsFromFields(testing::DefaultFields()));
  int best = 0;
  std::optional<double> bestScore;
  for (int k = 1; k <= kTries; ++k) {
    const std::optional<double> score = ScoreOfRunMap(used, GenerateMap(used, TrySeed(kSeed, k)));
    ASSERT_TRUE(score.has_value());
    if (best == 0 || *score < *bestScore) {
      best = k;
      bestScore = score;
    }
  }
  const TriesView& tries = *form.Tries();
  ASSERT_TRUE(tries.isVisible());
  const QAbstractItemModel& model = *tries.Table()->model();
  ASSERT_EQ(model.rowCount(), kTries);
  for (int row = 0; row < kTries; ++row) {
    const bool written = !model.index(row, TriesView::kWritten).data().toString().isEmpty();
    EXPECT_EQ(written, tries.TryAtRow(row) == best) << row;
  }
  const std::string report = ReadBytes(dir.Path("Kesmor1.rep"));
  EXPECT_TRUE(report == ReportOfSeed(TrySeed(kSeed, best), false));
  EXPECT_EQ(SeedUsedField(form)->text(), QString::number(TrySeed(kSeed, best)));

  // Sorted by score, the first row is the try written.
  tries.Table()->sortByColumn(TriesView::kScore, Qt::AscendingOrder);
  EXPECT_EQ(tries.TryAtRow(0), best);

  // Another try chosen: its map in the panel; then its report written instead.
  const int other = best == 1 ? 2 : 1;
  int row = 0;
  while (tries.TryAtRow(row) != other) ++row;
  tries.Table()->setCurrentIndex(model.index(row, TriesView::kTry));
  MapPanel& panel = *form.MapSide();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.Busy(); }, 20000));
  const GeneratedMap otherMap = GenerateMap(used, TrySeed(kSeed, other));
  ASSERT_NE(panel.View()->CurrentMap(), nullptr);
  EXPECT_TRUE(SamePlanets(*panel.View()->CurrentMap(),
                          MapFromRun(otherMap.planets, used.SizeMap, used.Rc)));
  ASSERT_TRUE(tries.WriteButton()->isEnabled());
  QTest::mouseClick(tries.WriteButton(), Qt::LeftButton);
  ASSERT_TRUE(RunEnds(form));
  EXPECT_TRUE(ReadBytes(dir.Path("Kesmor1.rep")) == ReportOfSeed(TrySeed(kSeed, other), false));
  EXPECT_FALSE(model.index(row, TriesView::kWritten).data().toString().isEmpty());
  EXPECT_FALSE(tries.Table()->accessibleName().isEmpty());
}

// The check box reaches the generation; the empty map says why, in the list of values used
// and in the panel, and is written all the same.
TEST(WindowTest, MirroredClustersAndTheReasonOfAnEmptyMap) {
  TempDir dir;
  BoxCloser closer;
  TForm1 form(dir.Folder(), nullptr, nullptr, &closer, &closer);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  SeedField(form)->setText(QStringLiteral("5"));
  form.Choices()->SetMirror(true);
  form.Button2Click();
  ASSERT_TRUE(RunEnds(form));
  const std::string mirrored = ReadBytes(dir.Path("Kesmor1.rep"));
  EXPECT_TRUE(mirrored == ReportOfSeed(5, true));
  EXPECT_FALSE(mirrored == ReportOfSeed(5, false));
  EXPECT_FALSE(form.Tries()->isVisible());  // one try: no list of tries

  form.Form().Edit2()->setText(QStringLiteral("10"));
  form.Button2Click();
  ASSERT_TRUE(RunEnds(form));
  MapPanel& panel = *form.MapSide();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.Busy(); }, 20000));
  const QString why = QString::fromUtf8("Размер кластера 10 меньше 20: планеты не созданы");
  const QListWidget* list = form.UsedValuesList()->List();
  ASSERT_GT(list->count(), 11);
  EXPECT_EQ(list->item(11)->text(), why);
  EXPECT_TRUE(list->item(11)->font().bold());
  EXPECT_TRUE(panel.Status()->text().contains(why)) << panel.Status()->text().toStdString();
  EXPECT_NE(ReadBytes(dir.Path("Kesmor1.rep")).find("Planets: 0 "), std::string::npos);
}

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The headless platform says at every window that it cannot pass size hints on; nothing
  // else it says is dropped.
  static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& m) {
    if (!m.contains(QLatin1String("propagateSizeHints"))) previous(type, context, m);
  });
  // The window's state file in a configuration folder of this process's own, so that no
  // test meets what another window left.
  quarnel::testing::TempDir config;
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.Path("config")));
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
