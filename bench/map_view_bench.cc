// Benchmark of the map view: how long a full repaint takes at 10,000 to a million planets,
// with the whole map in view and zoomed in, how long showing a map takes (the tooltip grid),
// one tooltip search, and saving the view as PNG and as SVG (into a temporary folder). Runs headless (offscreen); each time is the best of --repeat.

#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "map/map.h"
#include "ui/map_picture.h"
#include "ui/map_view.h"

#include "best_seconds.h"

namespace quarnel {
namespace {

using bench::BestSeconds;

// A map of the default size and cluster size with `perRace` planets per race around the
// default centres: the race's worlds, the rest uninhabited of every kind, at radii drawn
// uniformly as the generator draws them.
std::shared_ptr<Map> MakeMap(int perRace) {
  auto map = std::make_shared<Map>();
  map->size = 300;
  const double q = 75, h = 150, t = 225, k = 17.5, rc = 25;
  const double centres[12][2] = {{q + k, q - k}, {q - k, q + k}, {t - k, q - k}, {t + k, q + k},
                                 {t + k, t - k}, {t - k, t + k}, {q + k, t + k}, {q - k, t - k},
                                 {h + k, h},     {h - k, h},     {k, 0},         {-k, 0}};
  const char* kinds[] = {"S-1", "B-1", "N-1", "R-1", "T-1"};
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  std::int32_t number = 1;
  for (int race = 1; race <= 12; ++race) {
    for (int i = 0; i < perRace; ++i) {
      const double angle = unit(random) * 6.283185307179586, r = unit(random) * rc * 7 / 8;
      Planet p;
      p.number = number++;
      p.x = std::round((centres[race - 1][0] + r * std::cos(angle)) * 100) / 100;
      p.y = std::round((centres[race - 1][1] + r * std::sin(angle)) * 100) / 100;
      const bool world = i < 3;
      const std::string name = world ? (i == 0 ? "HW-1" : "DW-1") : kinds[i % 5];
      p.kind = KindOfName(name);
      p.owner = static_cast<std::uint8_t>(world ? race : kUninhabitedOwner);
      map->AddPlanet(p, name, std::to_string(p.number) + " " + name);
    }
  }
  return map;
}

int Main(int argc, char** argv) {
  int repeat = 5;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--repeat" && i + 1 < argc)
      repeat = std::max(1, std::atoi(argv[++i]));
  }
  QTemporaryDir pictures;
  const std::string png = pictures.filePath(QStringLiteral("view.png")).toStdString();
  const std::string svg = pictures.filePath(QStringLiteral("view.svg")).toStdString();
  std::printf("%-10s %12s %12s %12s %12s %12s %12s\n", "planets", "show ms", "repaint ms",
              "zoomed ms", "tooltip ms", "png ms", "svg ms");
  for (int perRace : {833, 8333, 83333}) {
    const auto map = MakeMap(perRace);
    MapView view;
    view.resize(1000, 800);
    const double show = BestSeconds(repeat, [&] { view.SetMap(map); });
    const double full = BestSeconds(repeat, [&] { view.RenderImage(); });
    view.ZoomAt(view.ToPixel(92.5, 57.5), 8);
    const double zoomed = BestSeconds(repeat, [&] { view.RenderImage(); });
    view.FitMap();
    const double tooltip = BestSeconds(repeat, [&] { view.PlanetAt(view.ToPixel(92.5, 57.5)); });
    const double savePng = BestSeconds(repeat, [&] { SaveViewPng(view, png, RealFileSystem()); });
    const double saveSvg = BestSeconds(repeat, [&] { SaveViewSvg(view, svg, RealFileSystem()); });
    std::printf("%-10zu %12.1f %12.1f %12.1f %12.3f %12.1f %12.1f\n", map->planets.size(),
                show * 1e3, full * 1e3, zoomed * 1e3, tooltip * 1e3, savePng * 1e3,
                saveSvg * 1e3);
  }
  std::printf(
      "\nrepaint: RenderImage at 1000x800 with the whole map in view; zoomed: 8 times\n"
      "closer; show: SetMap (the tooltip grid and the fit); png, svg: saving the whole map\n"
      "in view (SVG draws shapes up to 100,000 planets, a raster above); best of %d.\n",
      repeat);
  return 0;
}

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return quarnel::Main(argc, argv);
}
