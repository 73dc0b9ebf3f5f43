#include "ui/map_panel.h"

#include <sys/stat.h>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analysis/analysis.h"
#include "analysis/figures_text.h"
#include "map/map.h"
#include "map/report_reader.h"
#include "run/run.h"
#include "run/used_values.h"
#include "settings/settings.h"
#include "testing/memory_file_system.h"
#include "testing/run_fakes.h"
#include "testing/temp_dir.h"
#include "ui/edit_mode.h"
#include "ui/figures_table.h"
#include "ui/map_picture.h"
#include "ui/map_view.h"
#include "ui/used_values_view.h"

namespace quarnel {
namespace {

using testing::TempDir;

// Turns the event loop until done() holds; false when it has not after 20 s (a guard against
// a hang, not a time the behaviour must keep).
bool WaitFor(const std::function<bool()>& done) {
  const QDeadlineTimer deadline(20000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(2);
  }
  return true;
}

// Records the dialogs asked for and answers them as told.
class FakeDialogs : public PanelDialogs {
 public:
  QString ChooseReport(QWidget*) override {
    ++reportsAsked;
    return report;
  }
  QString ChoosePicture(QWidget*, PictureFormat& chosen) override {
    chosen = format;
    return picture;
  }
  void ShowError(QWidget*, const ErrorBoxText& box) override {
    errors.push_back(box.text.toStdString());
    details.push_back(box.detail.toStdString());
  }

  QString report, picture;
  PictureFormat format = PictureFormat::kPng;
  int reportsAsked = 0;
  std::vector<std::string> errors;
  std::vector<std::string> details;  // the detail of each error box
};

// A report written by a run of the default fields (seeded) in dir; its path.
struct WrittenReport {
  explicit WrittenReport(const RunFields& fields = testing::DefaultFields()) {
    RunFields seeded = fields;
    seeded.seed = "20240611";
    outcome = Button2Run(seeded, testing::PathsIn(dir.Folder()), RealFileSystem());
    this->fields = seeded;
  }
  TempDir dir;
  RunOutcome outcome;
  RunFields fields;
};

// The race table's cells against the figures of the map at radius.
void ExpectTableShows(const MapPanel& panel, const Map& map, double radius) {
  const MapFigures figures = ComputeFigures(map, radius);
  const QAbstractItemModel* model = panel.Figures()->RaceTable()->model();
  const auto columns = FigureColumns(figures);
  ASSERT_EQ(model->rowCount(), kRaceCount);
  ASSERT_EQ(model->columnCount(), static_cast<int>(columns.size()) + 1);  // the kinds last
  for (int r = 0; r < kRaceCount; ++r) {
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
      SCOPED_TRACE(std::to_string(r) + " " + std::to_string(c));
      EXPECT_EQ(model->index(r, c).data().toString().toStdString(),
                FigureCellText(figures, map, r + 1, columns[c], true));
    }
  }
  EXPECT_EQ(panel.Figures()->RadiusBox()->value(), radius);
}

// Race001's home world at (x, 10) and a daughter world at (x, 60).
std::shared_ptr<const Map> OneWorldMap(double x) {
  auto map = std::make_shared<Map>();
  map->size = 100;
  Planet p;
  p.number = 1;
  p.x = x;
  p.y = 10;
  p.kind = PlanetKind::kHomeWorld;
  p.owner = 1;
  map->AddPlanet(p, "HW-1", "1 HW-1 line");
  p.number = 2;
  p.y = 60;
  p.kind = PlanetKind::kDaughterWorld;
  map->AddPlanet(p, "DW-2", "2 DW-2 line");
  return map;
}

TEST(MapPanelTest, OpensAReportTheProgramWroteWithItsPlanetsAndFigures) {
  const WrittenReport written;
  FakeDialogs dialogs;
  MapPanel panel(RealFileSystem(), nullptr, &dialogs);
  panel.resize(900, 700);
  EXPECT_FALSE(panel.SaveButton()->isEnabled());

  panel.OpenReport(QString::fromStdString(written.outcome.reportPath));
  EXPECT_TRUE(panel.Busy());
  EXPECT_EQ(panel.Status()->text(), QString::fromUtf8("…"));
  ASSERT_TRUE(WaitFor([&] { return !panel.Busy(); }));

  const Map read = ReadReportFile(written.outcome.reportPath, RealFileSystem());
  const Map* shown = panel.View()->CurrentMap();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->planets.size(), 192u);
  EXPECT_TRUE(SamePlanets(*shown, read));
  ExpectTableShows(panel, *shown, kDefaultRadius);
  EXPECT_TRUE(panel.Figures()->RadiusBox()->isEnabled());
  EXPECT_EQ(panel.Status()->text(), QString::fromUtf8("Отчёт Kesmor1.rep — планет: 192"));
  EXPECT_TRUE(panel.SaveButton()->isEnabled());
  EXPECT_TRUE(dialogs.errors.empty());

  // Another R: the figures are worked out again for the same map, which stays in view as it
  // was zoomed.
  panel.View()->ZoomAt(QPointF(100, 100), 2);
  const double scale = panel.View()->Scale();
  panel.Figures()->RadiusBox()->setValue(40);
  EXPECT_TRUE(panel.Busy());
  EXPECT_FALSE(panel.Figures()->RadiusBox()->isEnabled());  // until the figures are back
  ASSERT_TRUE(WaitFor([&] { return !panel.Busy(); }));
  EXPECT_EQ(panel.View()->CurrentMap(), shown);
  EXPECT_EQ(panel.View()->Scale(), scale);
  ExpectTableShows(panel, *shown, 40);

  // The next report is read with the R set last.
  panel.OpenReport(QString::fromStdString(written.outcome.reportPath));
  ASSERT_TRUE(WaitFor([&] { return !panel.Busy(); }));
  EXPECT_NE(panel.View()->CurrentMap(), shown);
  ExpectTableShows(panel, *panel.View()->CurrentMap(), 40);
}

TEST(MapPanelTest, AReportThatCannotBeReadGivesAnErrorBoxAndKeepsTheMap) {
  const WrittenReport written;
  ASSERT_EQ(::mkfifo(written.dir.Path("pipe.rep").c_str(), 0600), 0);
  FakeDialogs dialogs;
  MapPanel panel(RealFileSystem(), nullptr, &dialogs);
  panel.OpenReport(QString::fromStdString(written.outcome.reportPath));
  ASSERT_TRUE(WaitFor([&] { return !panel.Busy(); }));
  const Map* before = panel.View()->CurrentMap();
  ASSERT_NE(before, nullptr);
  const QString status = panel.Status()->text();

  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {written.dir.Path("missing.rep"), SystemReason(ENOENT)},
      {written.dir.Folder(), SystemReason(EISDIR)},
      {written.dir.Path("pipe.rep"), "a FIFO, not a regular file"},
  };
  for (const auto& c : cases) {
    const std::string& bad = c.path;
    SCOPED_TRACE(bad);
    dialogs.errors.clear();
    dialogs.details.clear();
    panel.OpenReport(QString::fromStdString(bad));
    ASSERT_TRUE(WaitFor([&] { return !panel.Busy(); }));
    EXPECT_THAT(dialogs.errors, ::testing::ElementsAre("Не удалось открыть файл " + bad));
    EXPECT_THAT(dialogs.details, ::testing::ElementsAre(c.reason));
    EXPECT_EQ(panel.View()->CurrentMap(), before);
    EXPECT_EQ(panel.Status()->text(), status);
    EXPECT_EQ(panel.Figures()->RaceTable()->model()->rowCount(), kRaceCount);
    EXPECT_TRUE(panel.Figures()->RadiusBox()->isEnabled());  // the report's R, as before
  }

  // A file without planet lines is no map: its box, and the map in view stays.
  const std::string empty = written.dir.Path("empty.rep");
  testing::WriteBytes(empty, "");
  dialogs.errors.clear();
  panel.OpenReport(QString::fromStdString(empty));
  ASSERT_TRUE(WaitFor([&] { return !panel.Busy(); }));
  EXPECT_THAT(dialogs.errors, ::testing::ElementsAre("no planet lines in " + empty));
  EXPECT_EQ(panel.View()->CurrentMap(), before);
  EXPECT_EQ(panel.Status()->text(), status);
}

TEST(MapPanelTest, ShowsARunsMapWithItsClusterSize) {
  RunFields fields = testing::DefaultFields();
  fields[setting::Rc] = "30";
  const WrittenReport run(fields);
  FakeDialogs dialogs;
  MapPanel panel(RealFileSystem(), nullptr, &dialogs);

  const auto lines = std::make_shared<const PlanetList>(run.outcome.lists.planets);
  struct {
    PerRace unspaced;
    const char* message;  // empty: none shown
  } cases[] = {
      {PerRace{}, ""},
      {PerRace{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
       "3 планеты не удалось разместить с нужным интервалом"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    panel.ShowRun(RunMap{lines, 300, run.outcome.used.Rc, c.unspaced, {}});
    ASSERT_TRUE(WaitFor([&] { return !panel.Busy(); }));
    const Map* shown = panel.View()->CurrentMap();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(SamePlanets(*shown, MapFromRun(*lines, 300, 30)));
    ExpectTableShows(panel, *shown, 30);
    EXPECT_FALSE(panel.Figures()->RadiusBox()->isEnabled());
    EXPECT_EQ(panel.Figures()->UnspacedLabel()->isHidden(), std::string(c.message).empty());
    if (*c.message) {
      EXPECT_EQ(panel.Figures()->UnspacedLabel()->text(), QString::fromUtf8(c.message));
    }
  }
  EXPECT_EQ(panel.Status()->text(), QString::fromUtf8("Последний запуск — планет: 192"));

  // A report opened afterwards replaces the run's map; its R is the user's.
  panel.OpenReport(QString::fromStdString(run.outcome.reportPath));
  ASSERT_TRUE(WaitFor([&] { return !panel.Busy(); }));
  EXPECT_TRUE(panel.Figures()->RadiusBox()->isEnabled());
  ExpectTableShows(panel, *panel.View()->CurrentMap(), kDefaultRadius);
}

// A race's row chosen in the table marks the race in the view; a click on a race's home in
// the view chooses its row; both stay in step over a new map.
TEST(MapPanelTest, ChoosingARaceMarksItInTheViewAndAClickOnAHomeChoosesItsRow) {
  const WrittenReport run(testing::DefaultFields());
  FakeDialogs dialogs;
  MapPanel panel(RealFileSystem(), nullptr, &dialogs);
  panel.resize(700, 900);
  const auto lines = std::make_shared<const PlanetList>(run.outcome.lists.planets);
  panel.ShowRun(RunMap{lines, 300, 25, PerRace{}, {}});
  ASSERT_TRUE(WaitFor([&] { return !panel.Busy(); }));
  MapView& view = *panel.View();
  QTableView& table = *panel.Figures()->RaceTable();
  const auto race = [&] {
    const QModelIndex current = table.currentIndex();
    return current.isValid() ? table.model()->index(current.row(), 0).data().toString() : "";
  };

  table.setCurrentIndex(table.model()->index(4, 3));
  EXPECT_EQ(race(), "Race005");
  EXPECT_EQ(view.Highlight(), 5);
  EXPECT_EQ(view.Scene().highlightRadius, 25);
  // The halo shows in the race's colour (half-transparent) around its home.
  const QImage image = view.RenderImage();
  const Planet& home5 = view.CurrentMap()->planets[*FindHomes(*view.CurrentMap())[4]];
  const QPointF halo = view.ToPixel(home5.x, home5.y) + QPointF(0, 20 * view.Scale());
  EXPECT_NE(QColor(image.pixel(halo.toPoint())), QColor(Qt::white));

  // A click on Race011's home.
  const Planet& home11 = view.CurrentMap()->planets[*FindHomes(*view.CurrentMap())[10]];
  const QPoint at = view.ToPixel(home11.x, home11.y).toPoint();
  QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(race(), "Race011");
  EXPECT_EQ(view.Highlight(), 11);
  // A drag is no click.
  QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseMove(&view, at + QPoint(40, 0));
  QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, at + QPoint(40, 0));
  EXPECT_EQ(view.Highlight(), 11);

  // Sorted otherwise and with a new map, the same race stays chosen in both.
  table.sortByColumn(2, Qt::DescendingOrder);
  panel.ShowRun(RunMap{lines, 300, 25, PerRace{}, {}});
  ASSERT_TRUE(WaitFor([&] { return !panel.Busy(); }));
  EXPECT_EQ(race(), "Race011");
  EXPECT_EQ(view.Highlight(), 11);
}

TEST(UsedValuesViewTest, ListsWhatTheRunUsedWithTheFallbacksMarked) {
  UsedValuesView view;
  ASSERT_EQ(view.List()->count(), 1);
  EXPECT_EQ(view.List()->item(0)->text(), QString::fromUtf8("Запуска ещё не было"));

  RunFields fields = testing::DefaultFields();
  fields[setting::Kc] = "0,5";
  fields[setting::SizeMap] = "300.9";
  const UsedValues used = DescribeUsedValues(fields, AsStored(SettingsFromFields(fields)));
  view.Show(used);
  ASSERT_EQ(view.List()->count(), static_cast<int>(used.size()));
  for (int i = 0; i < view.List()->count(); ++i) {
    SCOPED_TRACE(i);
    const QListWidgetItem* item = view.List()->item(i);
    EXPECT_EQ(item->text().toStdString(), UsedValueText(used[i]));
    EXPECT_EQ(item->font().bold(), i == 3);  // the fallback only; 300.9 is read, though cut
    EXPECT_EQ(item->icon().isNull(), i != 3);
  }
  EXPECT_EQ(view.List()->item(3)->text(),
            QString::fromUtf8("Коэфф.: «0,5» — не число, взято 0.7000"));
  EXPECT_FALSE(view.List()->accessibleName().isEmpty());
}

// The panel reads reports and saves pictures through the file system it was given, never
// the disk behind it.
TEST(MapPanelTest, ReadsAndSavesThroughItsFileSystem) {
  const WrittenReport written;
  testing::MemoryFileSystem files;
  files.AddFile("/maps/only-here.rep", testing::ReadBytes(written.outcome.reportPath));
  files.AddFolder("/pictures");
  FakeDialogs dialogs;
  MapPanel panel(files, nullptr, &dialogs);
  panel.resize(800, 600);
  panel.OpenReport(QStringLiteral("/maps/only-here.rep"));
  ASSERT_TRUE(WaitFor([&] { return !panel.Busy(); }));
  ASSERT_NE(panel.View()->CurrentMap(), nullptr);
  EXPECT_EQ(panel.View()->CurrentMap()->planets.size(), 192u);

  for (const auto format : {PictureFormat::kPng, PictureFormat::kSvg}) {
    const char* path = format == PictureFormat::kPng ? "/pictures/view.png" : "/pictures/view.svg";
    ASSERT_TRUE(panel.SavePicture(QString::fromUtf8(path), format));
    ASSERT_TRUE(WaitFor([&] { return !panel.Saving(); }));
    const std::optional<std::string> bytes = files.Content(path);
    ASSERT_TRUE(bytes) << path;
    EXPECT_TRUE(format == PictureFormat::kPng ? bytes->starts_with("\x89PNG")
                                              : bytes->find("<svg") != std::string::npos)
        << path;
  }
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST(MapPanelTest, SavesThePictureOnlyWhereTheUserChose) {
  TempDir dir;
  FakeDialogs dialogs;
  MapPanel panel(RealFileSystem(), nullptr, &dialogs);
  panel.resize(800, 600);
  panel.View()->SetLegendVisible(false);
  panel.ShowRun(OneWorldMap(50));
  ASSERT_TRUE(WaitFor([&] { return !panel.Busy(); }));
  QSignalSpy saved(&panel, &MapPanel::PictureSaved);

  // Cancelled: nothing written.
  panel.SaveButton()->click();
  EXPECT_FALSE(panel.Saving());
  EXPECT_EQ(dir.Listing(), "");

  // The picture is what was in view when the user asked, though the view moves on.
  dialogs.picture = QString::fromStdString(dir.Path("view.png"));
  dialogs.format = PictureFormat::kPng;
  const QPointF world = panel.View()->ToPixel(50, 60);
  panel.SaveButton()->click();
  EXPECT_TRUE(panel.Saving());
  EXPECT_FALSE(panel.SaveButton()->isEnabled());
  EXPECT_FALSE(
      panel.SavePicture(QString::fromStdString(dir.Path("other.png")), PictureFormat::kPng));
  panel.View()->ZoomAt(QPointF(0, 0), 4);
  ASSERT_TRUE(WaitFor([&] { return !panel.Saving(); }));
  EXPECT_TRUE(panel.SaveButton()->isEnabled());
  const QImage png(dialogs.picture);
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.size(), panel.View()->size());
  EXPECT_EQ(QColor(png.pixel(world.toPoint())), RaceColour(1));

  dialogs.picture = QString::fromStdString(dir.Path("view.svg"));
  dialogs.format = PictureFormat::kSvg;
  panel.ChooseAndSavePicture();
  ASSERT_TRUE(WaitFor([&] { return !panel.Saving(); }));
  QFile svg(dialogs.picture);
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  EXPECT_TRUE(svg.readAll().contains("<svg"));
  EXPECT_EQ(dir.Listing(), "view.png\nview.svg\n");
  EXPECT_TRUE(dialogs.errors.empty());

  const std::string nowhere = dir.Path("missing/view.png");
  ASSERT_TRUE(panel.SavePicture(QString::fromStdString(nowhere), PictureFormat::kPng));
  ASSERT_TRUE(WaitFor([&] { return !panel.Saving(); }));
  EXPECT_THAT(dialogs.errors, ::testing::ElementsAre("Cannot create file " + nowhere));
  EXPECT_THAT(dialogs.details, ::testing::ElementsAre(SystemReason(ENOENT)));
  ASSERT_EQ(saved.count(), 3);
  EXPECT_EQ(saved[2][0].toString().toStdString(), "Cannot create file " + nowhere);
}

TEST(PictureSizeTest, TheViewsSizeTwiceItOrAWidthAtItsProportions) {
  const struct {
    QSize view;
    PictureSizing sizing;
    int width;
    QSize expected;
  } cases[] = {
      {{400, 300}, PictureSizing::kView, 0, {400, 300}},
      {{400, 300}, PictureSizing::kDouble, 0, {800, 600}},
      {{400, 300}, PictureSizing::kWidth, 8000, {8000, 6000}},
      {{400, 300}, PictureSizing::kWidth, 9000, {8000, 6000}},  // no wider than 8000
      {{400, 300}, PictureSizing::kWidth, 0, {1, 1}},           // at least a pixel
      {{638, 321}, PictureSizing::kWidth, 1000, {1000, 503}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.sizing)) + " " + std::to_string(c.width));
    EXPECT_EQ(PictureSize(c.view, c.sizing, c.width), c.expected);
  }
}

// The dialog proposes the report's name with .png, and the picture is the view as it is,
// at the size chosen.
TEST(MapPanelTest, SavesThePictureAtTheChosenSizeUnderTheReportsName) {
  struct SizedDialogs : FakeDialogs {
    std::optional<PictureChoice> ChoosePictureAs(QWidget*, const QString& name,
                                                 QSize viewSize) override {
      proposed = name;
      return PictureChoice{picture, PictureFormat::kPng, viewSize * 2};
    }
    QString proposed;
  };
  const WrittenReport written;
  TempDir dir;
  SizedDialogs dialogs;
  MapPanel panel(RealFileSystem(), nullptr, &dialogs);
  panel.resize(800, 600);
  panel.View()->SetLegendVisible(false);
  panel.OpenReport(QString::fromStdString(written.outcome.reportPath));
  ASSERT_TRUE(WaitFor([&] { return !panel.Busy(); }));
  dialogs.picture = QString::fromStdString(dir.Path("twice.png"));
  panel.ChooseAndSavePicture();
  ASSERT_TRUE(WaitFor([&] { return !panel.Saving(); }));
  EXPECT_EQ(dialogs.proposed, QStringLiteral("Kesmor1.png"));
  const QImage png(dialogs.picture);
  ASSERT_EQ(png.size(), panel.View()->size() * 2);
  const Map& map = *panel.View()->CurrentMap();
  const Planet& home = map.planets[0];
  ASSERT_NE(home.owner, kUninhabitedOwner);
  const QPointF at = panel.View()->ToPixel(home.x, home.y) * 2;
  EXPECT_EQ(QColor(png.pixel(at.toPoint())), RaceColour(home.owner));
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST(MapPanelTest, TheOpenButtonAsksForAReport) {
  const WrittenReport written;
  FakeDialogs dialogs;
  MapPanel panel(RealFileSystem(), nullptr, &dialogs);
  panel.OpenButton()->click();  // cancelled
  EXPECT_EQ(dialogs.reportsAsked, 1);
  EXPECT_FALSE(panel.Busy());
  dialogs.report = QString::fromStdString(written.outcome.reportPath);
  panel.OpenButton()->click();
  ASSERT_TRUE(WaitFor([&] { return !panel.Busy(); }));
  ASSERT_NE(panel.View()->CurrentMap(), nullptr);
  EXPECT_EQ(panel.View()->CurrentMap()->planets.size(), 192u);
}

// A computation of the figures that waits until the test lets it go, and notes its thread.
struct GatedFigures {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> began;
  std::shared_future<void> started = began.get_future().share();
  std::atomic<int> calls{0};
  std::thread::id thread;

  MapWork Work() {
    MapWork work;
    work.computeFigures = [this](const Map& map, double radius, std::stop_token) {
      if (calls++ == 0) {
        thread = std::this_thread::get_id();
        began.set_value();
      }
      released.wait_for(std::chrono::seconds(20));
      return ComputeFigures(map, radius);
    };
    return work;
  }
};

TEST(MapPanelTest, TheWindowsThreadHandlesEventsWhileTheFiguresAreWorkedOut) {
  GatedFigures gate;
  FakeDialogs dialogs;
  MapPanel panel(RealFileSystem(), nullptr, &dialogs, gate.Work());
  std::vector<std::string> order;
  QObject::connect(&panel, &MapPanel::RequestDone, [&] { order.push_back("shown"); });

  panel.ShowRun(OneWorldMap(10));
  EXPECT_EQ(panel.Status()->text(), QString::fromUtf8("…"));
  EXPECT_FALSE(panel.Figures()->RadiusBox()->isEnabled());
  // An event posted now is handled before the figures are done; it lets them go.
  QTimer::singleShot(0, [&] {
    order.push_back("event");
    gate.release.set_value();
  });
  ASSERT_TRUE(WaitFor([&] { return !panel.Busy(); }));
  EXPECT_THAT(order, ::testing::ElementsAre("event", "shown"));
  EXPECT_NE(gate.thread, std::this_thread::get_id());
  ASSERT_NE(panel.View()->CurrentMap(), nullptr);
  EXPECT_EQ(panel.View()->CurrentMap()->planets[0].x, 10);
}

// A run's map is in the view while its figures are still being worked out; the figures then
// come for that same map.
TEST(MapPanelTest, ARunsMapIsInTheViewBeforeItsFigures) {
  const WrittenReport run(testing::DefaultFields());
  GatedFigures gate;
  FakeDialogs dialogs;
  MapPanel panel(RealFileSystem(), nullptr, &dialogs, gate.Work());
  QSignalSpy shown(&panel, &MapPanel::MapShown);
  QSignalSpy done(&panel, &MapPanel::RequestDone);
  panel.ShowRun(RunMap{std::make_shared<const PlanetList>(run.outcome.lists.planets), 300, 25,
                       PerRace{}, {}});
  ASSERT_TRUE(WaitFor([&] { return shown.count() == 1; }));
  ASSERT_NE(panel.View()->CurrentMap(), nullptr);
  const Map* inView = panel.View()->CurrentMap();
  EXPECT_EQ(inView->planets.size(), 192u);
  EXPECT_EQ(done.count(), 0);
  EXPECT_EQ(panel.Status()->text(), QString::fromUtf8("…"));
  // The view's index came with it: a planet is found under its dot.
  const Planet& first = inView->planets[0];
  EXPECT_EQ(panel.View()->PlanetAt(panel.View()->ToPixel(first.x, first.y)), std::size_t{0});
  gate.release.set_value();
  ASSERT_TRUE(WaitFor([&] { return !panel.Busy(); }));
  EXPECT_EQ(done.count(), 1);
  EXPECT_EQ(panel.View()->CurrentMap(), inView);
  EXPECT_EQ(panel.View()->PlanetAt(panel.View()->ToPixel(first.x, first.y)), std::size_t{0});
}

// A run's map is in the view ahead of its figures; when they fail, the map shown before goes
// back into the view, with its own index (its planets are found under their dots), and the
// status says what it is again.
TEST(MapPanelTest, ARunWhoseFiguresFailPutsTheMapBeforeBack) {
  const WrittenReport run(testing::DefaultFields());
  std::atomic<int> calls{0};
  MapWork work;
  work.computeFigures = [&calls](const Map& map, double radius, std::stop_token) {
    if (calls++ == 1) throw std::bad_alloc();
    return ComputeFigures(map, radius);
  };
  FakeDialogs dialogs;
  MapPanel panel(RealFileSystem(), nullptr, &dialogs, work);
  panel.ShowRun(OneWorldMap(10));
  ASSERT_TRUE(WaitFor([&] { return !panel.Busy(); }));
  const Map* before = panel.View()->CurrentMap();
  ASSERT_NE(before, nullptr);
  const QString status = panel.Status()->text();

  QSignalSpy shown(&panel, &MapPanel::MapShown);
  panel.ShowRun(RunMap{std::make_shared<const PlanetList>(run.outcome.lists.planets), 300, 25,
                       PerRace{}, {}});
  ASSERT_TRUE(WaitFor([&] { return !panel.Busy(); }));
  EXPECT_EQ(shown.count(), 1);
  EXPECT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(panel.View()->CurrentMap(), before);
  EXPECT_EQ(panel.Status()->text(), status);
  for (std::size_t i = 0; i < before->planets.size(); ++i) {
    const Planet& p = before->planets[i];
    EXPECT_EQ(panel.View()->PlanetAt(panel.View()->ToPixel(p.x, p.y)), i);
  }
}

TEST(MapPanelTest, ANewerRequestSupersedesAnOlderOne) {
  GatedFigures gate;
  std::vector<std::string> read;  // on the panel's thread, looked at after it is done
  MapWork work = gate.Work();
  work.readReport = [&read](const std::string& path, FileSystem&, std::stop_token) {
    read.push_back(path);
    return *OneWorldMap(path == "c.rep" ? 30 : 20);
  };
  FakeDialogs dialogs;
  MapPanel panel(RealFileSystem(), nullptr, &dialogs, work);
  QSignalSpy done(&panel, &MapPanel::RequestDone);

  panel.ShowRun(OneWorldMap(10));
  ASSERT_EQ(gate.started.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  // While the run's map is worked on, two reports are asked for: the second one takes the
  // first one's place before it has begun.
  panel.OpenReport(QStringLiteral("b.rep"));
  panel.OpenReport(QStringLiteral("c.rep"));
  gate.release.set_value();
  ASSERT_TRUE(WaitFor([&] { return !panel.Busy(); }));
  QTest::qWait(20);  // a late result, were there one, would arrive now

  EXPECT_THAT(read, ::testing::ElementsAre("c.rep"));
  EXPECT_EQ(done.count(), 1);
  ASSERT_NE(panel.View()->CurrentMap(), nullptr);
  EXPECT_EQ(panel.View()->CurrentMap()->planets[0].x, 30);
  EXPECT_EQ(panel.Status()->text(), QString::fromUtf8("Отчёт c.rep — планет: 2"));
}

// The width the panel asks for once its layout has taken in what changed.
int RoomAsked(MapPanel& panel) {
  QCoreApplication::sendPostedEvents();
  return panel.minimumSizeHint().width();
}

// While a request is on its way the status "…" keeps the room of the text it replaced, so
// that the panel asks the window for no other width (the window would lay itself out and
// repaint twice a request); once the result is shown, the room is that of its text.
TEST(MapPanelTest, TheWaitKeepsTheStatusRoomUntilTheResultIsShown) {
  std::atomic<bool> hold{false};
  MapWork work;
  work.readReport = [](const std::string&, FileSystem&, std::stop_token) {
    return *OneWorldMap(20);
  };
  work.computeFigures = [&hold](const Map& map, double radius, std::stop_token) {
    while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ComputeFigures(map, radius);
  };
  FakeDialogs dialogs;
  MapPanel panel(RealFileSystem(), nullptr, &dialogs, work);
  panel.DetachFigures();  // as the window places them: the buttons' row sets the width
  panel.show();
  panel.OpenReport(QStringLiteral("a report of a game with a long name.rep"));
  const auto room = [&panel] { return RoomAsked(panel); };
  ASSERT_TRUE(WaitFor([&] { return !panel.Busy(); }));
  const int shown = room();

  hold = true;
  panel.ShowRun(OneWorldMap(10));
  EXPECT_EQ(panel.Status()->text(), QString::fromUtf8("…"));
  EXPECT_EQ(room(), shown);
  hold = false;
  ASSERT_TRUE(WaitFor([&] { return !panel.Busy(); }));
  EXPECT_EQ(panel.Status()->text(), QString::fromUtf8("Последний запуск — планет: 2"));
  EXPECT_LT(room(), shown);
}

// A run's map will be named with its planets: the wait takes that room at once, so that the
// window is laid out anew after the box, not again when the figures come.
TEST(MapPanelTest, ARunsWaitTakesTheRoomOfWhatTheStatusWillSay) {
  const WrittenReport run(testing::DefaultFields());
  GatedFigures gate;
  FakeDialogs dialogs;
  MapPanel panel(RealFileSystem(), nullptr, &dialogs, gate.Work());
  panel.DetachFigures();
  panel.show();
  const int none = RoomAsked(panel);  // "Карты нет"
  panel.ShowRun(RunMap{std::make_shared<const PlanetList>(run.outcome.lists.planets), 300, 25,
                       PerRace{}, {}});
  const int waiting = RoomAsked(panel);
  EXPECT_GT(waiting, none);
  gate.release.set_value();
  ASSERT_TRUE(WaitFor([&] { return !panel.Busy(); }));
  EXPECT_EQ(panel.Status()->text(), QString::fromUtf8("Последний запуск — планет: 192"));
  EXPECT_EQ(RoomAsked(panel), waiting);
}

// A computation of the figures that, the first time, runs until it is asked to stop.
struct StoppableFigures {
  std::promise<void> began;
  std::shared_future<void> started = began.get_future().share();
  std::atomic<int> calls{0};
  std::atomic<bool> stopped{false};

  MapWork Work() {
    MapWork work;
    work.computeFigures = [this](const Map& map, double radius, std::stop_token stop) {
      if (calls++ == 0) {
        began.set_value();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!stop.stop_requested() && std::chrono::steady_clock::now() < until) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        stopped = stop.stop_requested();
        ThrowIfStopped(stop);
      }
      return ComputeFigures(map, radius);
    };
    return work;
  }
};

TEST(MapPanelTest, ANewerRequestAndClosingStopTheWorkInProgress) {
  FakeDialogs dialogs;
  {
    StoppableFigures figures;
    MapPanel panel(RealFileSystem(), nullptr, &dialogs, figures.Work());
    panel.ShowRun(OneWorldMap(10));
    ASSERT_EQ(figures.started.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    panel.ShowRun(OneWorldMap(20));
    ASSERT_TRUE(WaitFor([&] { return !panel.Busy(); }));
    EXPECT_TRUE(figures.stopped);
    ASSERT_NE(panel.View()->CurrentMap(), nullptr);
    EXPECT_EQ(panel.View()->CurrentMap()->planets[0].x, 20);
  }
  StoppableFigures figures;
  {
    MapPanel panel(RealFileSystem(), nullptr, &dialogs, figures.Work());
    panel.ShowRun(OneWorldMap(10));
    ASSERT_EQ(figures.started.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  }  // the panel goes while the step runs
  EXPECT_TRUE(figures.stopped);
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST(MapPanelTest, GoesWhileAStepIsRunning) {
  GatedFigures gate;
  FakeDialogs dialogs;
  {
    MapPanel panel(RealFileSystem(), nullptr, &dialogs, gate.Work());
    panel.ShowRun(OneWorldMap(10));
    ASSERT_EQ(gate.started.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    gate.release.set_value();
  }  // the step may still be running or its result on its way
  QTest::qWait(20);
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST(MapPanelTest, ControlsHaveNamesAndTheFiguresStayATable) {
  FakeDialogs dialogs;
  MapPanel panel(RealFileSystem(), nullptr, &dialogs);
  const QWidget* allColumns = panel.Figures()->AllColumnsBox();
  for (const QWidget* control : std::initializer_list<const QWidget*>{
           panel.OpenButton(), panel.SaveButton(), panel.Status(), panel.View(),
           panel.Figures()->RadiusBox(), panel.Figures()->ScoreByBox(), allColumns,
           panel.Figures()->RaceTable(), panel.Figures()->SpreadTable(),
           panel.Editing()->ToggleButton(), panel.Editing()->SaveButton(),
           panel.Editing()->Warnings()}) {
    EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
  }
  EXPECT_THAT(panel.TabOrder(),
              ::testing::ElementsAre(panel.OpenButton(), panel.SaveButton(),
                                     panel.Editing()->ToggleButton(), panel.View(),
                                     panel.Figures()->RadiusBox(), panel.Figures()->ScoreByBox(),
                                     allColumns, panel.Figures()->RaceTable(),
                                     panel.Figures()->SpreadTable()));
  // The view and the figures share a splitter the user can drag.
  const auto* splitter = qobject_cast<QSplitter*>(panel.Figures()->parentWidget());
  ASSERT_NE(splitter, nullptr);
  EXPECT_EQ(splitter->orientation(), Qt::Vertical);
  EXPECT_EQ(splitter->count(), 2);
}

}  // namespace
}  // namespace quarnel
