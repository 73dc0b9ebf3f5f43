#include "mapgen/placement.h"

#include <cmath>

#include "mapgen/random.h"
#include "report/lines.h"

namespace quarnel {

double WorldSpacing = 10.0;
double PlanetSpacing = 5.0;

namespace {

constexpr double kFullTurn = 6.283185307179586;
constexpr int kMaxWrapSteps = 1001;
constexpr int kMaxAttempts = 501;

}  // namespace

double WrapCoord(double period, double v) {
  for (int step = 0; step < kMaxWrapSteps; ++step) {
    if (v < 0) {
      v += period;
    } else if (v > period) {
      v -= period;
    }
    if (0 <= v && v <= period) break;
  }
  return v;
}

double AxisGap(double period, double a, double b) {
  double d = std::fabs(a - b);
  if (period - d < d) d = period - d;
  return d;
}

double SpacingDistance(double period, double x1, double y1, double x2, double y2) {
  const double gx = AxisGap(period, WrapCoord(period, x1), WrapCoord(period, x2));
  const double gy = AxisGap(period, WrapCoord(period, y1), WrapCoord(period, y2));
  return std::sqrt(gx * gx + gy * gy);
}

double PolarOffsetX(double r, double angle) { return r * std::cos(angle); }
double PolarOffsetY(double r, double angle) { return r * std::sin(angle); }

bool HasSpacing(const TextLines* list, double period, double x, double y, double threshold) {
  if (list == nullptr) return false;
  for (const std::string& line : *list) {
    double px = 0, py = 0;
    if (ParsePlanetPosition(line, &px, &py) < 1) continue;
    if (SpacingDistance(period, x, y, px, py) < threshold) return false;
  }
  return true;
}

bool HasWorldSpacing(const TextLines* list, double period, double x, double y) {
  return HasSpacing(list, period, x, y, WorldSpacing);
}

bool HasPlanetSpacing(const TextLines* list, double period, double x, double y) {
  return HasSpacing(list, period, x, y, PlanetSpacing);
}

void PlaceAround(double* x, double* y, double cx, double cy, double rmin, double rmax,
                 const std::function<bool(double x, double y)>& keepsSpacing) {
  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    const double angle = RandomReal(0, kFullTurn);
    const double r = RandomReal(rmin, rmax);
    *x = cx + PolarOffsetX(r, angle);
    *y = cy + PolarOffsetY(r, angle);
    if (keepsSpacing(*x, *y)) return;
  }
}

void PlaceWorld(double* x, double* y, const TextLines* list, double period, double cx, double cy,
                double rmin, double rmax) {
  PlaceAround(x, y, cx, cy, rmin, rmax,
              [&](double px, double py) { return HasWorldSpacing(list, period, px, py); });
}

void PlacePlanet(double* x, double* y, const TextLines* list, double period, double cx, double cy,
                 double rmin, double rmax) {
  PlaceAround(x, y, cx, cy, rmin, rmax,
              [&](double px, double py) { return HasPlanetSpacing(list, period, px, py); });
}

}  // namespace quarnel
