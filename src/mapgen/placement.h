// Placement of planets at random polar offsets around a centre, kept apart on a torus.
#pragma once

#include <functional>

#include "text/text.h"

namespace quarnel {

// Minimum spacings read by the spacing tests; each accepted GenerateCluster call sets them.
extern double WorldSpacing;   // initially 10.0
extern double PlanetSpacing;  // initially 5.0

// v brought into [0, period] by adding or subtracting period, at most 1001 steps; a value
// that needs more comes back as it stands after the 1001st step.
double WrapCoord(double period, double v);

// |a - b|, or period - |a - b| when that is smaller.
double AxisGap(double period, double a, double b);

// The distance of (x1, y1) and (x2, y2) on the torus of that period (coordinates wrapped
// with WrapCoord first).
double SpacingDistance(double period, double x1, double y1, double x2, double y2);

double PolarOffsetX(double r, double angle);  // r * cos(angle)
double PolarOffsetY(double r, double angle);  // r * sin(angle)

// True when (x, y) is at least WorldSpacing (PlanetSpacing) away from every planet line of
// the list whose number is 1 or more, positions read back from the lines; false for an
// absent list, true for an empty one.
bool HasWorldSpacing(const TextLines* list, double period, double x, double y);
bool HasPlanetSpacing(const TextLines* list, double period, double x, double y);

// The scan behind both: true when (x, y) is at least `threshold` away from every planet line
// of the list numbered 1 or more; false for an absent list, true for an empty one.
bool HasSpacing(const TextLines* list, double period, double x, double y, double threshold);

// Up to 501 attempts at angle RandomReal(0, 2*pi) then radius RandomReal(rmin, rmax) around
// (cx, cy); *x and *y hold the first position that keeps the spacing, else the last attempt.
// The list is only read.
void PlaceWorld(double* x, double* y, const TextLines* list, double period, double cx, double cy,
                double rmin, double rmax);
void PlacePlanet(double* x, double* y, const TextLines* list, double period, double cx, double cy,
                 double rmin, double rmax);

// The attempt loop behind both, with the spacing test given by the caller: up to 501
// attempts, angle drawn before radius; *x and *y hold the first attempt for which
// keepsSpacing(x, y) is true, else the last attempt.
void PlaceAround(double* x, double* y, double cx, double cy, double rmin, double rmax,
                 const std::function<bool(double x, double y)>& keepsSpacing);

}  // namespace quarnel
