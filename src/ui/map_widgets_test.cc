#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <cerrno>
#include <QWheelEvent>
#include <cmath>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analysis/analysis.h"
#include "analysis/figures_text.h"
#include "map/map.h"
#include "testing/file_faults.h"
#include "testing/map_builder.h"
#include "testing/temp_dir.h"
#include "ui/figures_table.h"
#include "ui/map_picture.h"
#include "ui/map_view.h"
#include "ui/planet_tooltip.h"
#include "ui/wrapped_label.h"

namespace quarnel {
namespace {

using testing::AddPlanet;

using testing::TempDir;

// A map of size 100 with one world per race spread out, two of them beyond the square, and
// a few uninhabited planets.
std::shared_ptr<Map> SmallMap() {
  auto map = std::make_shared<Map>();
  map->size = 100;
  for (int race = 1; race <= 10; ++race) {
    AddPlanet(*map, race, (race % 2 ? "HW-0100-" : "DW-0100-") + std::to_string(race),
              10 + 8 * race, race % 2 ? 20 : 70);
  }
  AddPlanet(*map, 11, "HW-0100-11", -30, 50);   // left of the square
  AddPlanet(*map, 12, "HW-0100-12", 130, -10);  // right of it and above
  AddPlanet(*map, 0, "N-0100-13", 50, 45, 500, 5);
  AddPlanet(*map, 0, "B-0100-14", 20, 95, 1500, 5);
  return map;
}

QRgb PixelAt(const QImage& image, QPointF at) { return image.pixel(at.toPoint()); }

class MapViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.resize(400, 300);
    view.SetLegendVisible(false);
    view.SetMap(map);
  }
  std::shared_ptr<Map> map = SmallMap();
  MapView view;
};

// A map of `planets` planets spread over a square of 100.
std::shared_ptr<Map> ManyPlanets(std::size_t planets) {
  auto map = std::make_shared<Map>();
  map->size = 100;
  for (std::size_t i = 0; i < planets; ++i) {
    AddPlanet(*map, static_cast<int>(i % 13), i % 2 ? "T-0100-10" : "HW-0100-10",
              static_cast<double>(i % 997) / 10, static_cast<double>(i % 991) / 10);
  }
  return map;
}

// A view of 300 × 200 showing `map`: what it paints, what RenderImage draws, and white.
struct ShownMap {
  explicit ShownMap(std::shared_ptr<const Map> map) {
    view.resize(300, 200);
    view.SetMap(std::move(map));
  }
  QImage Shown() { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); }
  QImage Expected() const { return view.RenderImage().convertToFormat(QImage::Format_RGB32); }
  QImage White() const {
    QImage white(view.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    return white;
  }
  MapView view;
};

// The view's pictures are made off the window's thread: the first paint of a map is white,
// then the picture arrives and shows what RenderImage draws. Every new picture (a race marked,
// a zoom, a resize) shows the last one scaled meanwhile, and another map the last picture as
// it was, until its own comes; no map is white at once.
TEST(MapViewAsideTest, PicturesAreMadeOffTheWindowsThreadTheLastOneShownMeanwhile) {
  ShownMap map(ManyPlanets(2000));
  EXPECT_TRUE(map.Shown() == map.White());
  QTRY_VERIFY_WITH_TIMEOUT(map.Shown() == map.Expected(), 10000);
  map.view.SetHighlight(3, 20);
  EXPECT_FALSE(map.Shown() == map.Expected());
  QTRY_VERIFY_WITH_TIMEOUT(map.Shown() == map.Expected(), 10000);
  map.view.ZoomAt(QPointF(150, 100), 2);
  const QImage meanwhile = map.Shown();
  EXPECT_FALSE(meanwhile == map.White());
  EXPECT_FALSE(meanwhile == map.Expected());
  QTRY_VERIFY_WITH_TIMEOUT(map.Shown() == map.Expected(), 10000);
  map.view.resize(280, 180);
  EXPECT_FALSE(map.Shown() == map.Expected());
  QTRY_VERIFY_WITH_TIMEOUT(map.Shown() == map.Expected(), 10000);

  const QImage last = map.Shown();
  map.view.SetMap(ManyPlanets(10));
  EXPECT_TRUE(map.Shown() == last);
  QTRY_VERIFY_WITH_TIMEOUT(map.Shown() == map.Expected(), 10000);
  EXPECT_FALSE(map.Shown() == last);
  map.view.SetMap(nullptr);
  EXPECT_TRUE(map.Shown() == map.White());
}

TEST_F(MapViewTest, PlanetsHaveTheirRacesColoursAlsoBeyondTheSquare) {
  const QImage image = view.RenderImage();
  for (const Planet& p : map->planets) {
    SCOPED_TRACE(std::string(map->Name(p)));
    const QPointF at = view.ToPixel(p.x, p.y);
    ASSERT_TRUE(image.rect().contains(at.toPoint()));
    const QColor expected = p.owner != kUninhabitedOwner ? RaceColour(p.owner) : KindColour(p.kind);
    EXPECT_EQ(QColor(PixelAt(image, at)), expected);
  }
  // Twelve different colours.
  for (int a = 1; a <= kRaceCount; ++a) {
    for (int b = a + 1; b <= kRaceCount; ++b)
      EXPECT_NE(RaceColour(a), RaceColour(b)) << a << " " << b;
  }
  // Nothing at a place without a planet but the white of the background.
  EXPECT_EQ(QColor(PixelAt(image, view.ToPixel(60, 10))), QColor(Qt::white));
}

TEST_F(MapViewTest, ShapesDrawnForSvgMatchTheRaster) {
  QImage shapes(view.size(), QImage::Format_ARGB32_Premultiplied);
  {
    QPainter painter(&shapes);
    view.Render(painter, view.size(), true);
  }
  for (const Planet& p : map->planets) {
    if (p.owner == kUninhabitedOwner) continue;
    SCOPED_TRACE(std::string(map->Name(p)));
    EXPECT_EQ(QColor(PixelAt(shapes, view.ToPixel(p.x, p.y))), RaceColour(p.owner))
        << QColor(PixelAt(shapes, view.ToPixel(p.x, p.y))).name().toStdString() << " "
        << view.ToPixel(p.x, p.y).x() << " " << view.ToPixel(p.x, p.y).y();
  }
}

TEST_F(MapViewTest, WheelZoomsAroundTheCursorDragPansDoubleClickFits) {
  const double fitted = view.Scale();
  const QPointF cursor(120, 90);
  const QPointF under = view.ToMap(cursor);

  QWheelEvent wheel(cursor, view.mapToGlobal(cursor), QPoint(), QPoint(0, 240), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&view, &wheel);
  EXPECT_DOUBLE_EQ(view.Scale(), fitted * 1.25 * 1.25);
  EXPECT_NEAR(view.ToMap(cursor).x(), under.x(), 1e-9);
  EXPECT_NEAR(view.ToMap(cursor).y(), under.y(), 1e-9);

  const QPointF before = view.ToPixel(50, 50);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(200, 150),
                    view.mapToGlobal(QPointF(200, 150)), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent move(QEvent::MouseMove, QPointF(230, 140), view.mapToGlobal(QPointF(230, 140)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(230, 140),
                      view.mapToGlobal(QPointF(230, 140)), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(&view, &press);
  QApplication::sendEvent(&view, &move);
  QApplication::sendEvent(&view, &release);
  EXPECT_NEAR(view.ToPixel(50, 50).x(), before.x() + 30, 1e-9);
  EXPECT_NEAR(view.ToPixel(50, 50).y(), before.y() - 10, 1e-9);

  QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_DOUBLE_EQ(view.Scale(), fitted);

  // The keys do the same.
  QTest::keyClick(&view, Qt::Key_Plus);
  EXPECT_DOUBLE_EQ(view.Scale(), fitted * 1.25);
  QTest::keyClick(&view, Qt::Key_0);
  EXPECT_DOUBLE_EQ(view.Scale(), fitted);

  // A zoomed view draws a planet larger: more pixels of its colour.
  const auto coloured = [&](const QImage& image, QColor colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) n += QColor(image.pixel(x, y)) == colour;
    }
    return n;
  };
  // Markers are sized in map units: eight times the scale, many times the pixels.
  const int small = coloured(view.RenderImage(), RaceColour(3));
  view.ZoomAt(view.ToPixel(34, 20), 8);
  EXPECT_GT(coloured(view.RenderImage(), RaceColour(3)), 4 * small);
}

// The pixels of a square of side `side` around a point, as a picture of their own.
QImage Patch(const QImage& image, QPointF centre, int side) {
  return image.copy(QRect(centre.toPoint() - QPoint(side / 2, side / 2), QSize(side, side)));
}

TEST_F(MapViewTest, ZoomedInTheKindsOfTheUninhabitedPlanetsLookApart) {
  auto kinds = std::make_shared<Map>();
  kinds->size = 100;
  const char* names[] = {"S-1", "B-2", "N-3", "R-4", "T-5", "X-6"};
  for (int i = 0; i < 6; ++i) AddPlanet(*kinds, 0, names[i], 42.5 + 3 * i, 50);
  view.SetMap(kinds);
  // Zoomed in, every kind has a shape of its own, not only a grey: the planets' outlines
  // (the pixels that are not background) differ.
  view.ZoomAt(view.ToPixel(50, 50), 4);
  const QImage image = view.RenderImage();
  std::vector<QImage> patches;
  for (const Planet& p : kinds->planets) {
    const QImage patch = Patch(image, view.ToPixel(p.x, p.y), 32);
    patches.push_back(patch.createMaskFromColor(QColor(Qt::white).rgb(), Qt::MaskOutColor));
    QImage empty = patches.back();
    empty.fill(0);
    ASSERT_FALSE(patches.back() == empty) << kinds->Name(p);
  }
  for (std::size_t a = 0; a < patches.size(); ++a) {
    for (std::size_t b = a + 1; b < patches.size(); ++b) {
      EXPECT_FALSE(patches[a] == patches[b]) << names[a] << " " << names[b];
    }
  }
}

TEST_F(MapViewTest, TheLegendStandsBesideTheSquareAndOnlyWithAMap) {
  view.SetLegendVisible(true);
  for (const QSize size : {QSize(400, 300), QSize(300, 400)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    view.resize(size);
    view.FitMap();
    const MapScene scene = view.Scene();
    const QRect legend = scene.LegendArea();
    ASSERT_FALSE(legend.isEmpty());
    EXPECT_TRUE(view.rect().contains(legend));
    const QRectF square(view.ToPixel(0, 0), view.ToPixel(100, 100));
    EXPECT_FALSE(QRectF(legend).intersects(square));
    // Every planet is in the map's part, none under the legend.
    for (const Planet& p : map->planets) {
      EXPECT_TRUE(scene.MapArea().contains(view.ToPixel(p.x, p.y).toPoint())) << map->Name(p);
    }
  }
  // No map, no legend: a white picture.
  view.SetMap(nullptr);
  EXPECT_TRUE(view.Scene().LegendArea().isEmpty());
  QImage blank(view.size(), QImage::Format_ARGB32_Premultiplied);
  blank.fill(Qt::white);
  EXPECT_EQ(view.RenderImage().convertToFormat(blank.format()), blank);
}

TEST_F(MapViewTest, LightColoursHaveADarkerEdge) {
  view.ZoomAt(view.ToPixel(26, 70), 4);  // Race002's daughter world at (26, 70)
  const QImage image = view.RenderImage();
  const QPointF at = view.ToPixel(26, 70);
  EXPECT_EQ(QColor(PixelAt(image, at)), RaceColour(2));
  // Going right from the centre: the fill, then a darker edge, then the background.
  QColor edge;
  for (int dx = 1; dx < 30; ++dx) {
    const QColor c(PixelAt(image, at + QPointF(dx, 0)));
    if (c != RaceColour(2)) {
      edge = c;
      break;
    }
  }
  EXPECT_LT(edge.lightness(), RaceColour(2).lightness() - 40) << edge.name().toStdString();
}

TEST_F(MapViewTest, FarCoordinatesDrawWhatCanBeDrawn) {
  // One planet far out along X: the fit takes it in; the rest of the map gathers at the left.
  for (const double far : {1e9, 1e15, 1e308}) {
    SCOPED_TRACE(far);
    auto wide = std::make_shared<Map>(*map);
    AddPlanet(*wide, 0, "N-far", far, 50);
    view.SetMap(wide);
    ASSERT_GT(view.Scale(), 0);
    const QImage image = view.RenderImage();
    EXPECT_TRUE(image.rect().contains(view.ToPixel(far, 50).toPoint()));
    EXPECT_EQ(QColor(PixelAt(image, view.ToPixel(far, 50))), KindColour(PlanetKind::kNormal));
    int coloured = 0;  // the races' markers, at their least size
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor c(image.pixel(x, y));
        for (int race = 1; race <= kRaceCount; ++race) coloured += c == RaceColour(race);
      }
    }
    EXPECT_GT(coloured, 10);
    // Zoomed in until the square is 100 pixels wide, the far planet far beyond the picture:
    // the square's edge is drawn.
    view.ZoomAt(view.ToPixel(50, 50), 1 / view.Scale());
    EXPECT_EQ(QColor(PixelAt(view.RenderImage(), view.ToPixel(50, 0))), QColor(0x70, 0x70, 0x70));
  }
  // Both ends at once: -1e308 to 1e308 does not overflow the fit.
  auto both = std::make_shared<Map>(*map);
  AddPlanet(*both, 0, "N-left", -1e308, 0);
  AddPlanet(*both, 0, "N-right", 1e308, 0);
  view.SetMap(both);
  EXPECT_TRUE(std::isfinite(view.Scale()) && view.Scale() > 0);
  EXPECT_TRUE(view.rect().contains(view.ToPixel(1e308, 0).toPoint()));
  EXPECT_TRUE(view.rect().contains(view.ToPixel(-1e308, 0).toPoint()));
}

TEST(ScaleBarTest, IsOneTwoOrFiveTimesAPowerOfTenAboutAHundredPixelsLong) {
  const struct {
    double scale;
    double length;
  } cases[] = {{1, 100}, {1.8, 50}, {2.5, 50}, {3.3, 20}, {0.7, 200},
               {1e-306, 1e308}, {1e6, 1e-4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    const auto length = ScaleBarLength(c.scale);
    ASSERT_TRUE(length);
    EXPECT_DOUBLE_EQ(*length, c.length);
  }
  for (const double bad : {0.0, -1.0, std::nan(""), 1e-320}) {
    EXPECT_FALSE(ScaleBarLength(bad)) << bad;
  }
}

TEST_F(MapViewTest, ShowsTheMapCoordinatesUnderThePointer) {
  EXPECT_TRUE(view.CursorText().isEmpty());
  const QPointF at = view.ToPixel(34, 20);
  QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&view, &move);
  EXPECT_EQ(view.CursorText(), QStringLiteral("X 34.00   Y 20.00"));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&view, &leave);
  EXPECT_TRUE(view.CursorText().isEmpty());
}

TEST_F(MapViewTest, FitShowsTheSquareAndEveryPlanet) {
  const QRect inside = view.rect();
  for (const QPointF corner : {view.ToPixel(0, 0), view.ToPixel(100, 100), view.ToPixel(-30, 50),
                               view.ToPixel(130, -10)}) {
    EXPECT_TRUE(inside.contains(corner.toPoint())) << corner.x() << " " << corner.y();
  }
  view.show();
  view.resize(800, 600);  // a fitted view stays fitted
  EXPECT_TRUE(view.rect().contains(view.ToPixel(130, -10).toPoint()));
  EXPECT_GT(view.ToPixel(130, -10).x(), 400);
}

TEST_F(MapViewTest, HoverFindsThePlanetAndItsLine) {
  const std::size_t home3 = 2;  // Race003's home world at (34, 20)
  const QPointF at = view.ToPixel(34, 20);
  EXPECT_EQ(view.PlanetAt(at), home3);
  EXPECT_EQ(view.PlanetAt(at + QPointF(3, -2)), home3);
  EXPECT_FALSE(view.PlanetAt(view.ToPixel(60, 10)));
  // The fields with labels; a name of 5 MB (which once kept the window busy for 11 s) cut.
  EXPECT_EQ(view.PlanetText(home3), PlanetTooltip(*map, home3, true));
  EXPECT_TRUE(view.PlanetText(home3).endsWith(QString::fromUtf8("Владелец: Race003 (родина)")));
  EXPECT_EQ(view.PlanetText(12), PlanetTooltip(*map, 12, false));
  auto named = std::make_shared<Map>(*map);
  AddPlanet(*named, 0, "N-" + std::string(5 << 20, 'x'), 50, 60);
  view.SetMap(named);
  const QString tip = view.PlanetText(named->planets.size() - 1);
  EXPECT_LE(tip.size(), kTooltipLength);
  EXPECT_TRUE(tip.contains(QString::fromUtf8("Имя: N-xxx")));
  EXPECT_FALSE(view.accessibleName().isEmpty());
}

TEST_F(MapViewTest, SavesPngAndSvgAndNamesAFileItCannotWrite) {
  TempDir dir;
  const std::string png = dir.Path("map.png"), svg = dir.Path("map.svg");
  SaveViewPng(view, png, RealFileSystem());
  const QImage saved(QString::fromStdString(png));
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.size(), view.size());
  EXPECT_EQ(QColor(PixelAt(saved, view.ToPixel(34, 20))), RaceColour(3));

  SaveViewSvg(view, svg, RealFileSystem());
  QFile file(QString::fromStdString(svg));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EXPECT_TRUE(text.contains("<svg"));
  EXPECT_TRUE(text.contains(RaceColour(3).name().toLatin1()));
  EXPECT_EQ(dir.Listing(), "map.png\nmap.svg\n");  // no temporary files left

  const std::string nowhere = dir.Path("missing/map.png");
  EXPECT_EQ(testing::FailureOf([&] { SaveViewPng(view, nowhere, RealFileSystem()); }),
            "Cannot create file " + nowhere + " | " + SystemReason(ENOENT));

  // A write that fails half-way leaves the older picture as it was.
  const std::string before = testing::ReadBytes(svg);
  testing::FileFaults faults =
      testing::FaultsWith([](testing::FileFaults& f) { f.fail_write_at = 100; });
  testing::FaultyFileSystem faulty(faults);
  const std::string failed = "Stream write error | " + testing::InjectedReason();
  EXPECT_EQ(testing::FailureOf([&] { SaveViewSvg(view, svg, faulty); }), failed);
  EXPECT_EQ(testing::FailureOf([&] { SaveViewPng(view, png, faulty); }), failed);
  EXPECT_EQ(testing::ReadBytes(svg), before);
  EXPECT_EQ(faults.replace_calls, 2);
  EXPECT_EQ(dir.Listing(), "map.png\nmap.svg\n");
}

// Race001 at (0, 0), Race002 at (100, 0), Race003 at (0, -40); uninhabited planets around.
std::shared_ptr<Map> FairnessMap(bool fromRun) {
  auto map = std::make_shared<Map>();
  map->size = 100;
  AddPlanet(*map, 1, "HW-0100-10", 0, 0);
  AddPlanet(*map, 2, "HW-0100-20", 100, 0);
  AddPlanet(*map, 3, "HW-0100-30", 0, -40);
  AddPlanet(*map, 0, "S-0100-01", 25, 0, 2000, 1.5);
  AddPlanet(*map, 0, "R-0100-07", 0, -22, 100, 20);
  if (fromRun) {
    map->clusterSize = 25;
    PerRace unspaced{};
    unspaced[0] = 3;
    unspaced[4] = 1;
    map->unspaced = unspaced;
  }
  return map;
}

TEST(FiguresTableTest, ShowsTheFiguresSortsAndMarksTheWorst) {
  const auto map = FairnessMap(false);
  const MapFigures figures = ComputeFigures(*map, 25);
  FiguresTable table;
  table.SetFigures(map, figures);
  const QAbstractItemModel* model = table.RaceTable()->model();
  ASSERT_EQ(model->rowCount(), kRaceCount);
  const auto columns = FigureColumns(figures);
  const int figureColumns = static_cast<int>(columns.size());
  ASSERT_EQ(model->columnCount(), figureColumns + 1);  // the kinds folded, last
  for (int r = 0; r < kRaceCount; ++r) {
    for (int c = 0; c < figureColumns; ++c) {
      SCOPED_TRACE(std::to_string(r) + " " + std::to_string(c));
      EXPECT_EQ(model->index(r, c).data().toString().toStdString(),
                FigureCellText(figures, *map, r + 1, columns[c], true));
    }
  }
  // Short headers; the full title for copies and what the column is in the tooltip.
  for (int c = 0; c < figureColumns; ++c) {
    SCOPED_TRACE(columns[c].title);
    const QString shown = model->headerData(c, Qt::Horizontal).toString();
    EXPECT_LE(shown.size(), 8);
    EXPECT_EQ(model->headerData(c, Qt::Horizontal, kFullTitleRole).toString().toStdString(),
              columns[c].title);
    EXPECT_FALSE(model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty());
  }
  EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QString::fromUtf8("Сосед"));
  // The kinds of the uninhabited within R in one cell: Race001 reaches the Super and the
  // Rich planet, Race002 none; Race003, without… the Rich one only.
  const int kinds = figureColumns;
  EXPECT_EQ(model->headerData(kinds, Qt::Horizontal).toString(), QString::fromUtf8("S·B·N·R·T"));
  const struct {
    int row;
    const char* text;
    const char* spoken;
  } kindCells[] = {
      {0, "1·0·0·1·0", "S 1, B 0, N 0, R 1, T 0"},
      {1, "0·0·0·0·0", "S 0 (худшее), B 0, N 0, R 0 (худшее), T 0"},
      {2, "0·0·0·1·0", "S 0 (худшее), B 0, N 0, R 1, T 0"},
  };
  for (const auto& cell : kindCells) {
    SCOPED_TRACE(cell.row);
    EXPECT_EQ(model->index(cell.row, kinds).data().toString(), QString::fromUtf8(cell.text));
    EXPECT_EQ(model->index(cell.row, kinds).data(Qt::ToolTipRole).toString(),
              QString::fromUtf8(cell.spoken));
  }

  // At first the detail columns are left out and the kinds folded; all columns show the kinds
  // one by one instead. The spread table's columns follow.
  const auto detail = [&](std::string_view key) {
    for (const char* k :
         {"nearest_home_distance", "nearest_home_race", "nearest_rival_race", "credited_planets",
          "credited_size", "credited_resources", "super", "big", "normal", "rich", "trash",
          "other", "total_size", "unspaced"}) {
      if (key == k) return true;
    }
    return false;
  };
  for (const bool all : {false, true}) {
    table.ShowAllColumns(all);
    EXPECT_EQ(table.AllColumnsBox()->isChecked(), all);
    for (int c = 0; c < figureColumns; ++c) {
      SCOPED_TRACE(std::string(columns[c].key) + (all ? ", all" : ""));
      EXPECT_EQ(table.RaceTable()->isColumnHidden(c), !all && detail(columns[c].key));
      EXPECT_EQ(table.SpreadTable()->isColumnHidden(c), table.RaceTable()->isColumnHidden(c));
      EXPECT_EQ(table.SpreadTable()->columnWidth(c), table.RaceTable()->columnWidth(c));
    }
    EXPECT_EQ(table.RaceTable()->isColumnHidden(kinds), all);
  }
  table.ShowAllColumns(false);
  // The kinds stand after the uninhabited count.
  int uninhabited = 0;
  while (columns[uninhabited].key != "uninhabited") ++uninhabited;
  const QHeaderView* header = table.RaceTable()->horizontalHeader();
  EXPECT_EQ(header->visualIndex(kinds), header->visualIndex(uninhabited) + 1);
  // The worst nearest-home distance (Race001 and Race003, 40) is bold and spelled out.
  const int nearest = 3;
  ASSERT_EQ(columns[nearest].key, "nearest_home_distance");
  EXPECT_EQ(model->index(0, nearest).data().toString(), "40.00*");
  EXPECT_TRUE(model->index(0, nearest).data(Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(model->index(1, nearest).data(Qt::FontRole).value<QFont>().bold());
  EXPECT_EQ(model->index(0, nearest).data(Qt::AccessibleTextRole).toString(),
            QString::fromUtf8("40.00, худшее значение"));

  // Sorted by that column, highest first: Race002 (100) on top, races without a home last.
  table.RaceTable()->sortByColumn(nearest, Qt::DescendingOrder);
  EXPECT_EQ(model->index(0, 0).data().toString(), "Race002");
  EXPECT_EQ(model->index(2, 0).data().toString(), "Race003");
  table.RaceTable()->sortByColumn(0, Qt::AscendingOrder);
  EXPECT_EQ(model->index(11, 0).data().toString(), "Race012");

  // Spreads under the table, counts beside it; no placements without spacing are known.
  // The lowest and the highest show the value, with the race in the tooltip.
  EXPECT_EQ(table.SpreadTable()->model()->rowCount(), 4);
  EXPECT_EQ(table.SpreadTable()->model()->index(0, nearest).data().toString(), "40.00");
  EXPECT_EQ(table.SpreadTable()->model()->index(0, nearest).data(Qt::ToolTipRole).toString(),
            "40.00 (Race001)");
  EXPECT_THAT(table.CountsLabel()->text().toStdString(), ::testing::HasSubstr("Планет: 5"));
  EXPECT_TRUE(table.UnspacedLabel()->isHidden());
  EXPECT_TRUE(table.RadiusBox()->isEnabled());
  for (const QWidget* control : {static_cast<const QWidget*>(table.RaceTable()),
                                 static_cast<const QWidget*>(table.SpreadTable()),
                                 static_cast<const QWidget*>(table.RadiusBox()),
                                 static_cast<const QWidget*>(table.CountsLabel()),
                                 static_cast<const QWidget*>(table.UnspacedLabel())}) {
    EXPECT_FALSE(control->accessibleName().isEmpty());
  }
}

// The cells and titles are kept when the figures are set; what they give must be what the
// figures give worked out afresh, for a map of a run and one read from disk, also after the
// figures change, and nothing for the roles the table does not answer.
TEST(FiguresTableTest, KeptCellsGiveWhatTheFiguresGive) {
  FiguresModel model;
  const auto check = [&model] {
    ASSERT_GT(model.columnCount(), 0);
    const int roles[] = {Qt::DisplayRole, Qt::AccessibleTextRole, Qt::ToolTipRole,
                         Qt::FontRole,    Qt::TextAlignmentRole,  Qt::UserRole,
                         kFullTitleRole,  kCopyTextRole,          Qt::ForegroundRole};
    for (const int role : roles) {
      for (int c = 0; c < model.columnCount(); ++c) {
        SCOPED_TRACE("role " + std::to_string(role) + ", column " + std::to_string(c));
        EXPECT_EQ(model.headerData(c, Qt::Horizontal, role), model.WorkOutTitle(c, role));
        for (int r = 0; r < model.rowCount(); ++r) {
          SCOPED_TRACE(r);
          EXPECT_EQ(model.index(r, c).data(role), model.WorkOutData(r, c, role));
        }
      }
    }
  };
  for (const bool fromRun : {true, false}) {
    SCOPED_TRACE(fromRun ? "run" : "disk");
    const auto map = FairnessMap(fromRun);
    model.SetFigures(map, ComputeFigures(*map, 25));
    check();
    model.SetFigures(map, ComputeFigures(*map, 120));
    check();
  }
  model.Clear();
  EXPECT_EQ(model.columnCount(), 0);
  EXPECT_FALSE(model.index(0, 0).data().isValid());
}

TEST(FiguresTableTest, CopiesSelectionOrEverythingAsTabSeparatedText) {
  const auto map = FairnessMap(false);
  const MapFigures figures = ComputeFigures(*map, 25);
  FiguresTable table;
  table.SetFigures(map, figures);

  const QString all = table.CopyText();
  const QStringList lines = all.split('\n');
  const auto rows = FigureTableRows(figures, *map, true);
  ASSERT_GT(lines.size(), 13);
  for (int r = 0; r <= kRaceCount; ++r) {
    EXPECT_EQ(lines[r].toStdString() + "\n", TabSeparated({rows[r]})) << r;
  }
  EXPECT_TRUE(all.contains(QString::fromUtf8("\nМеньше всего\t")));
  EXPECT_TRUE(all.contains(QString::fromUtf8("\nПланет\t5\n")));

  // Two cells of Race002's row, then Ctrl+C.
  QTableView* view = table.RaceTable();
  const QAbstractItemModel* model = view->model();
  view->selectionModel()->select(model->index(1, 0), QItemSelectionModel::Select);
  view->selectionModel()->select(model->index(1, 3), QItemSelectionModel::Select);
  const QString selected = QString::fromUtf8("Раса\tДо ближайшей родины\nRace002\t100.00\n");
  EXPECT_EQ(table.CopyText(), selected);
  QApplication::clipboard()->clear();
  view->setFocus();
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), selected);

  // A spread cell copies its race as well, under its column's title.
  view->clearSelection();
  QTableView* spreads = table.SpreadTable();
  spreads->selectionModel()->select(spreads->model()->index(0, 3), QItemSelectionModel::Select);
  EXPECT_EQ(table.CopyText(), QString::fromUtf8("До ближайшей родины\n40.00 (Race001)\n"));
}

// Where the window is too narrow for the columns, the race table scrolls across and still shows
// its twelve rows, without a scroll bar down; where it is wide enough again, the bar's room
// goes. The short columns and all columns alike.
TEST(FiguresTableTest, TheRaceTableKeepsItsRowsInViewWhenItScrollsAcross) {
  const auto map = FairnessMap(false);
  FiguresTable table;
  table.SetFigures(map, ComputeFigures(*map, 25));
  table.show();
  QTableView* races = table.RaceTable();
  const int rows = races->horizontalHeader()->sizeHint().height() +
                   races->verticalHeader()->length() + 2 * races->frameWidth();
  const int bar = races->horizontalScrollBar()->sizeHint().height();
  const struct {
    bool all;
    int width;
    bool across;
  } cases[] = {{false, 2000, false}, {false, 200, true}, {false, 2000, false},
               {true, 200, true},    {true, 4000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + (c.all ? ", all columns" : ""));
    table.ShowAllColumns(c.all);
    table.resize(c.width, 1000);
    for (int turn = 0; turn < 5; ++turn) QApplication::processEvents();
    EXPECT_EQ(races->horizontalScrollBar()->isVisible(), c.across);
    EXPECT_FALSE(races->verticalScrollBar()->isVisible());
    // All columns keep the bar's room even where they fit, as before.
    EXPECT_EQ(races->height(), rows + (c.across || c.all ? bar : 0));
  }
}

// Paint events of one widget.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  int paints = 0;
};

// Figures put in the tables in view, their columns fitted anew, are painted once: the tables
// are not left to lay themselves out again after that paint and paint the columns once more.
TEST(FiguresTableTest, NewFiguresInViewArePaintedOnce) {
  FiguresTable table;
  table.resize(900, 700);
  table.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
  const struct {
    const char* what;
    bool unspaced;
  } cases[] = {{"the first figures", false}, {"the figures of another map", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto map = FairnessMap(c.unspaced);
    QTest::qWait(50);
    PaintCounter races(table.RaceTable()->viewport()), spreads(table.SpreadTable()->viewport());
    table.SetFigures(map, ComputeFigures(*map, 25));
    QTest::qWait(50);
    EXPECT_EQ(races.paints, 1);
    EXPECT_EQ(spreads.paints, 1);
  }
}

TEST(FiguresTableTest, RunMapShowsUnspacedPlacementsAndKeepsItsRadius) {
  const auto map = FairnessMap(true);
  FiguresTable table;
  QSignalSpy changed(&table, &FiguresTable::RadiusChanged);
  table.SetFigures(map, ComputeFigures(*map, DefaultRadius(*map)));
  EXPECT_FALSE(table.UnspacedLabel()->isHidden());
  EXPECT_EQ(table.UnspacedLabel()->text(),
            QString::fromUtf8("4 планеты не удалось разместить с нужным интервалом"));
  EXPECT_FALSE(table.RadiusBox()->isEnabled());
  EXPECT_EQ(table.RadiusBox()->value(), 25);
  EXPECT_EQ(changed.count(), 0);  // showing figures is no change by the user
  EXPECT_EQ(table.RaceTable()->model()->headerData(table.RaceTable()->model()->columnCount() - 2,
                                                   Qt::Horizontal, kFullTitleRole),
            QString::fromUtf8("Без интервала"));

  // A map read from disk: the user sets R.
  const auto disk = FairnessMap(false);
  table.SetFigures(disk, ComputeFigures(*disk, kDefaultRadius));
  EXPECT_TRUE(table.UnspacedLabel()->isHidden());
  ASSERT_TRUE(table.RadiusBox()->isEnabled());
  table.RadiusBox()->setValue(30);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].toDouble(), 30);
}

TEST(FiguresTableTest, TheScoreBoxChoosesWhatTheBalanceScoreWeighs) {
  // Race001 and Race002 are credited the same value (20) from sizes 10 and 20.
  auto map = std::make_shared<Map>();
  AddPlanet(*map, 1, "HW-1", 0, 0);
  AddPlanet(*map, 2, "HW-2", 100, 0);
  AddPlanet(*map, 0, "S-1", 1, 0, 10, 2);
  AddPlanet(*map, 0, "S-2", 99, 0, 20, 1);
  FiguresTable table;
  QSignalSpy changed(&table, &FiguresTable::ScoreByChanged);
  table.SetFigures(map, ComputeFigures(*map, 25));
  EXPECT_FALSE(table.ScoreByBox()->accessibleName().isEmpty());
  const QString score = QString::fromUtf8("Оценка баланса (0 — поровну, меньше — честнее): ");
  EXPECT_TRUE(table.CountsLabel()->text().contains(score + "0.0</b>"))
      << table.CountsLabel()->text().toStdString();

  table.ScoreByBox()->setCurrentIndex(table.ScoreByBox()->findText(QString::fromUtf8("размер")));
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].value<ScoreBy>(), ScoreBy::kSize);
  EXPECT_EQ(table.Figures().balanceScore, 50.0);
  EXPECT_TRUE(table.CountsLabel()->text().contains(score + "50.0</b>"));
  EXPECT_TRUE(table.CountsLabel()->text().contains(QString::fromUtf8("Оценка по: размер")));
  // New figures keep the choice.
  table.SetFigures(map, ComputeFigures(*map, 25));
  EXPECT_EQ(table.Figures().scoreBy, ScoreBy::kSize);
  EXPECT_TRUE(table.CountsLabel()->text().contains(score + "50.0</b>"));
}

// WidthFor gives the width that the figures will take, and SetFigures then takes the columns'
// widths found there: both as a table that fits its columns to the same figures with the same
// choices has them. Until SetFigures nothing in view changes. Widths found for another map, or
// before the choices changed, go unused.
TEST(FiguresTableTest, WidthForGivesTheWidthAndColumnsTheFiguresWillTake) {
  const std::shared_ptr<const Map> small = FairnessMap(false), run = FairnessMap(true);
  auto large = FairnessMap(false);
  AddPlanet(*large, 0, "B-0100-99", 3, 2, 9876543, 9999.75);
  const std::shared_ptr<const Map> wide = large;
  struct Choice {
    bool all;
    int sortColumn;
    Qt::SortOrder order;
  };
  const auto choose = [](FiguresTable& table, const Choice& choice) {
    table.AllColumnsBox()->setChecked(choice.all);
    table.RaceTable()->sortByColumn(choice.sortColumn, choice.order);
  };
  const Choice shortTable{false, 0, Qt::AscendingOrder};
  const struct {
    const char* what;
    std::shared_ptr<const Map> measured, shown;
    Choice whenMeasured, whenShown;
  } cases[] = {
      {"the short table", small, small, shortTable, shortTable},
      {"every column", wide, wide, {true, 0, Qt::AscendingOrder}, {true, 0, Qt::AscendingOrder}},
      {"sorted by a figure, descending", wide, wide, {false, 3, Qt::DescendingOrder},
       {false, 3, Qt::DescendingOrder}},
      {"a run's map, its unspaced placements noted", run, run, shortTable, shortTable},
      {"another map shown than measured", wide, small, shortTable, shortTable},
      {"every column chosen after the measure", wide, wide, shortTable,
       {true, 0, Qt::AscendingOrder}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const MapFigures figures = ComputeFigures(*c.shown, 25);
    FiguresTable table, reference;
    choose(table, c.whenMeasured);
    const int width = table.WidthFor(c.measured, ComputeFigures(*c.measured, 25));
    EXPECT_FALSE(table.HasFigures());
    EXPECT_EQ(table.RaceTable()->model()->rowCount(), 0);
    choose(table, c.whenShown);
    table.SetFigures(c.shown, figures);
    choose(reference, c.whenShown);
    reference.SetFigures(c.shown, figures);

    const int shownWidth = reference.sizeHint().width();
    if (c.measured == c.shown && c.whenMeasured.all == c.whenShown.all) {
      EXPECT_EQ(width, shownWidth);
    }
    EXPECT_EQ(table.sizeHint().width(), shownWidth);
    const QTableView* races = table.RaceTable();
    ASSERT_EQ(races->model()->columnCount(), reference.RaceTable()->model()->columnCount());
    for (int column = 0; column < races->model()->columnCount(); ++column) {
      EXPECT_EQ(races->isColumnHidden(column), reference.RaceTable()->isColumnHidden(column));
      if (races->isColumnHidden(column)) continue;
      EXPECT_EQ(races->columnWidth(column), reference.RaceTable()->columnWidth(column))
          << "column " << column;
      EXPECT_EQ(table.SpreadTable()->columnWidth(column), races->columnWidth(column));
    }
    // The cells and spreads taken from the copy are those worked out here.
    const QAbstractItemModel* models[][2] = {
        {table.Model(), reference.Model()},
        {table.SpreadTable()->model(), reference.SpreadTable()->model()}};
    for (const auto& [mine, theirs] : models) {
      ASSERT_EQ(mine->rowCount(), theirs->rowCount());
      ASSERT_EQ(mine->columnCount(), theirs->columnCount());
      for (const int role : {int{Qt::DisplayRole}, int{Qt::AccessibleTextRole},
                             int{Qt::ToolTipRole}, int{Qt::FontRole}, int{Qt::UserRole},
                             kCopyTextRole, kFullTitleRole}) {
        for (int column = 0; column < mine->columnCount(); ++column) {
          EXPECT_EQ(mine->headerData(column, Qt::Horizontal, role),
                    theirs->headerData(column, Qt::Horizontal, role))
              << "title " << column << ", role " << role;
          for (int row = 0; row < mine->rowCount(); ++row) {
            EXPECT_EQ(mine->index(row, column).data(role), theirs->index(row, column).data(role))
                << "row " << row << ", column " << column << ", role " << role;
          }
        }
      }
    }
  }

  // A map measured and not shown is let go with the next figures shown.
  {
    FiguresTable table;
    auto measured = std::make_shared<const Map>(*wide);
    const std::weak_ptr<const Map> kept = measured;
    table.WidthFor(measured, ComputeFigures(*measured, 25));
    measured.reset();
    EXPECT_FALSE(kept.expired());
    table.SetFigures(small, ComputeFigures(*small, 25));
    EXPECT_TRUE(kept.expired());
  }

  // A width reserved holds until the next figures.
  FiguresTable table;
  table.ReserveWidth(5000);
  EXPECT_EQ(table.sizeHint().width(), 5000);
  table.SetFigures(small, ComputeFigures(*small, 25));
  EXPECT_LT(table.sizeHint().width(), 5000);
}

// The heights are those of a plain label of the same text, font and wrapping, each width's
// worked out once, and again when the text or the font changes.
TEST(WrappedLabelTest, GivesAPlainLabelsHeightsWorkingEachWidthsOutOnce) {
  QLabel plain;
  WrappedLabel kept;
  for (QLabel* label : {&plain, static_cast<QLabel*>(&kept)}) {
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
  }
  const int widths[] = {80, 240, 600, 240, 80, 600};
  const auto expectPlainHeights = [&](const std::string& what, int workedOut) {
    SCOPED_TRACE(what);
    const int before = kept.HeightsWorkedOut();
    for (const int width : widths) {
      EXPECT_EQ(kept.heightForWidth(width), plain.heightForWidth(width)) << width;
    }
    EXPECT_EQ(kept.HeightsWorkedOut() - before, workedOut);
  };
  const QString texts[] = {
      QString::fromUtf8("<b>Оценка баланса: 12.5</b> · Планет: 999996 · Свободных: 999984 · "
                        "Спорных: 120 · Без интервала: 3"),
      QString::fromUtf8("Карты нет.")};
  for (const QString& text : texts) {
    plain.setText(text);
    kept.setText(text);
    expectPlainHeights(text.toStdString(), 3);
    expectPlainHeights("asked again", 0);
  }
  QFont large = plain.font();
  large.setPointSize(large.pointSize() * 2);
  plain.setFont(large);
  kept.setFont(large);
  expectPlainHeights("a larger font", 3);
}

// The size hints and heights, worked out on the label's own document, are those of a plain
// label in every setting they depend on; a width's height is worked out once.
TEST(WrappedLabelTest, GivesAPlainLabelsSizeHintsAndHeights) {
  const QString counts = QString::fromUtf8(
      "<b>Оценка баланса (0 — поровну, меньше — честнее): 52.8</b> · Оценка по: ценность · "
      "Планет: 192 · Вне квадрата карты: 22 · Пар ближе 1: 1 · Пар в одной точке: 0 · "
      "Повторяющихся имён: 0 · Размещено без интервала: 6 · Нечитаемых строк: 0");
  const QString longWord = QString::fromUtf8("<b>Оценка</b> ") + QString(120, QChar('x'));
  const struct {
    const char* what;
    QString text;
    std::function<void(QLabel&)> set;
  } cases[] = {
      {"the counts", counts, [](QLabel&) {}},
      {"a short text", QString::fromUtf8("Карты нет."), [](QLabel&) {}},
      {"a word wider than the label", longWord, [](QLabel&) {}},
      {"a margin and contents margins", counts,
       [](QLabel& l) {
         l.setMargin(3);
         l.setContentsMargins(5, 1, 7, 2);
       }},
      {"an indent, on the right", counts,
       [](QLabel& l) {
         l.setIndent(9);
         l.setAlignment(Qt::AlignRight | Qt::AlignTop);
       }},
      {"a frame, centred", counts,
       [](QLabel& l) {
         l.setFrameStyle(QFrame::Box | QFrame::Plain);
         l.setLineWidth(2);
         l.setAlignment(Qt::AlignCenter);
       }},
      {"a minimum size", counts, [](QLabel& l) { l.setMinimumSize(150, 40); }},
      {"a larger font", counts,
       [](QLabel& l) {
         QFont large = l.font();
         large.setPointSize(large.pointSize() * 2);
         l.setFont(large);
       }},
      {"selectable", counts,
       [](QLabel& l) { l.setTextInteractionFlags(Qt::TextSelectableByMouse); }},
      {"plain text", counts, [](QLabel& l) { l.setTextFormat(Qt::PlainText); }},
      {"not wrapped", counts, [](QLabel& l) { l.setWordWrap(false); }},
  };
  const int widths[] = {0, 40, 160, 333, 600, 636, 2000, QWIDGETSIZE_MAX};
  static_assert(std::size(widths) <= WrappedLabel::kMostKept);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QLabel plain;
    WrappedLabel kept;
    for (QLabel* label : {&plain, static_cast<QLabel*>(&kept)}) {
      label->setWordWrap(true);
      label->setTextFormat(Qt::RichText);
      c.set(*label);
      label->setText(c.text);
    }
    EXPECT_EQ(kept.sizeHint(), plain.sizeHint());
    EXPECT_EQ(kept.minimumSizeHint(), plain.minimumSizeHint());
    const auto expectPlainHeights = [&] {
      for (const int width : widths) {
        EXPECT_EQ(kept.heightForWidth(width), plain.heightForWidth(width)) << width;
      }
    };
    expectPlainHeights();
    const int workedOut = kept.HeightsWorkedOut();
    expectPlainHeights();
    EXPECT_EQ(kept.HeightsWorkedOut(), workedOut);
    // Another text is worked out afresh.
    plain.setText(c.text + QStringLiteral(" · ") + c.text);
    kept.setText(c.text + QStringLiteral(" · ") + c.text);
    EXPECT_EQ(kept.sizeHint(), plain.sizeHint());
    EXPECT_EQ(kept.minimumSizeHint(), plain.minimumSizeHint());
    EXPECT_EQ(kept.heightForWidth(333), plain.heightForWidth(333));
  }
}

// A line that fits is shown whole; one wider than the label is cut with "…" to its width, and
// the whole line goes to its tooltip and to a screen reader.
TEST(ShowElidedTest, CutsALineTooWideAndKeepsTheWholeOfIt) {
  QLabel label;
  const QString fits = QString::fromUtf8("Без интервала: 6 (ожидалось около 5)");
  label.resize(label.fontMetrics().horizontalAdvance(fits) + 4, 20);
  const QString tip = QStringLiteral("что это");
  const struct {
    const char* text;
    bool cut;
  } cases[] = {{"Без интервала: 6 (ожидалось около 5)", false},
               {"Без интервала: 999796 (ожидалось около 999796)", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const QString text = QString::fromUtf8(c.text);
    ShowElided(&label, text, tip);
    EXPECT_LE(label.fontMetrics().horizontalAdvance(label.text()), label.contentsRect().width());
    if (c.cut) {
      EXPECT_TRUE(label.text().endsWith(QChar(0x2026)));
      EXPECT_TRUE(text.startsWith(label.text().chopped(1)));
      EXPECT_EQ(label.toolTip(), text + '\n' + tip);
      EXPECT_EQ(label.accessibleDescription(), text);
    } else {
      EXPECT_EQ(label.text(), text);
      EXPECT_EQ(label.toolTip(), tip);
      EXPECT_EQ(label.accessibleDescription(), QString());
    }
  }
}

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
