// Fairness figures of a map: per race its home, its distances to the other homes and the
// uninhabited planets around it, those credited to it among them; for the map as a whole
// the planets off the square, close pairs, shared positions and repeated names; per figure
// the spread over the races and one balance score.
//
// Distances are planar, on the map's coordinates as they stand (no wrapping); planets
// outside the square [0, size]² take part like any other. The comparisons (within R, the
// nearest home and its ties, closer than 1, the same position) are made exactly on the
// positions as the report writes them, in whole hundredths, with R as written to two
// decimals (see written.h).
//
// Credit: each uninhabited planet whose nearest home lies within R is credited to that
// home; when several homes are equally near, it is split equally among them.
//
// Balance score: 100 × (1 − min V ÷ max V) over the races with a home, where V is what the
// race is credited with (by default its value, Σ size × resources; or its size or its
// resources): the worst race's shortfall against the best, in percent; 0 when every race
// is credited alike, lower is fairer. It is none when fewer than two races have a home or
// nothing is credited. A negative V (only a crafted report gives one) counts as 0.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

#include "map/map.h"

namespace quarnel {

// The radius R around a home for a map read from disk, until the user sets another.
inline constexpr double kDefaultRadius = 25.0;

// R for the map: its run's cluster size, or kDefaultRadius for a report read from disk.
double DefaultRadius(const Map& map);

// The pair partner of a race: Race001 and Race002, Race003 and Race004, … Race011 and
// Race012 are partners.
int PairPartner(int race);

// Per race (element 0 = Race001), the index in map.planets of its home: its first home
// world in map order, or its first daughter world when it has none; nullopt when it has
// neither.
std::array<std::optional<std::size_t>, kRaceCount> FindHomes(const Map& map);

// The figures of one race. The ones "within R" count the uninhabited planets whose
// distance to the race's home is at most R (a planet exactly at R counts); they are all 0
// for a race without a home.
struct RaceFigures {
  int race = 0;  // 1 .. 12
  std::optional<std::size_t> home;
  // Distance from the home to the partner's home; nullopt when either has none.
  std::optional<double> partnerDistance;
  // Distance to the nearest home of any other race (the partner included) and that race
  // (the lowest race number among equally near ones); nullopt / 0 when there is none.
  std::optional<double> nearestHomeDistance;
  int nearestHomeRace = 0;
  // The same among the races other than the partner.
  std::optional<double> nearestRivalDistance;
  int nearestRivalRace = 0;
  // The uninhabited planets credited to the race (see the top of this header): how many
  // (a planet split between two homes counts 1/2 for each), their total size, their total
  // resources, and their value Σ size × resources (each planet's share of it).
  double creditedPlanets = 0, creditedSize = 0, creditedResources = 0, creditedValue = 0;
  // Uninhabited planets within R: all of them, and by kind (other = a name of another
  // prefix); their total size and total resources.
  std::int64_t uninhabited = 0;
  std::int64_t super = 0, big = 0, normal = 0, rich = 0, trash = 0, other = 0;
  double totalSize = 0, totalResources = 0;
  // Of those, the ones strictly nearer to another race's home than to this one (a planet
  // as near to two homes is contested by neither).
  std::int64_t contested = 0;
  // Placements that kept no spacing; known for a map made by a run only.
  std::optional<std::int64_t> unspaced;
};

// The per-race figures that have a spread and can be shown in a column.
enum class Figure {
  kPartnerDistance,
  kNearestHomeDistance,
  kNearestRivalDistance,
  kCreditedPlanets,
  kCreditedSize,
  kCreditedResources,
  kCreditedValue,
  kUninhabited,
  kSuper,
  kBig,
  kNormal,
  kRich,
  kTrash,
  kOther,
  kTotalSize,
  kTotalResources,
  kContested,
  kUnspaced,
};

// Which end of a figure is the unfair one.
enum class Worse { kLower, kHigher };

struct FigureInfo {
  Figure figure;
  std::string_view key;    // for machine-readable output: "partner_distance", …
  std::string_view title;  // for the user (UTF-8): "До партнёра", …
  int decimals;            // as text: 2 for distances, sizes, resources and shares, 0 for counts
  Worse worse;
};

// Every figure, in the order of the table's columns.
std::span<const FigureInfo> AllFigures();
const FigureInfo& InfoOf(Figure figure);

// The figure's value for the race; nullopt when the race has none (no home, or a figure a
// report read from disk does not know).
std::optional<double> FigureValue(const RaceFigures& race, Figure figure);

// How one figure varies over the races that have it.
struct FigureSpread {
  Figure figure;
  int races = 0;                        // how many races have the figure
  int lowestRace = 0, highestRace = 0;  // the lowest race number among equal values
  double lowest = 0, highest = 0, mean = 0;
  double spread = 0;            // highest − lowest
  std::optional<double> share;  // spread / mean; nullopt when the mean is 0
};

// The counts over the whole map.
struct MapWideCounts {
  std::int64_t planets = 0;
  // Planets with X or Y outside [0, size] (the edges belong to the square).
  std::int64_t outsideSquare = 0;
  // Pairs of planets closer than 1 to each other (distance < 1).
  std::int64_t closePairs = 0;
  // Pairs of planets whose X and Y are equal when written with two decimals.
  std::int64_t samePositionPairs = 0;
  // Names that more than one planet bears.
  std::int64_t repeatedNames = 0;
  // All the placements that kept no spacing; known for a map made by a run only.
  std::optional<std::int64_t> unspaced;
  // Lines that were taken for planet lines but did not read as one.
  std::int64_t skippedLines = 0;
};

// What the balance score weighs: the credited value (Σ size × resources, the default), the
// credited size or the credited resources.
enum class ScoreBy { kValue, kSize, kResources };

// "value", "size", "resources": the names of the command line and machine-readable output.
std::string_view ScoreByKey(ScoreBy by);
// The ScoreBy of such a name; nullopt for any other text.
std::optional<ScoreBy> ScoreByOfKey(std::string_view key);
// For the user (UTF-8): "ценность", "размер", "ресурсы".
std::string_view ScoreByTitle(ScoreBy by);

struct MapFigures {
  double radius = 0;
  std::array<RaceFigures, kRaceCount> races;
  // One per figure of AllFigures() that at least one race has, in that order.
  std::vector<FigureSpread> spreads;
  MapWideCounts mapWide;
  // See the top of this header: BalanceScore(*this, scoreBy).
  ScoreBy scoreBy = ScoreBy::kValue;
  std::optional<double> balanceScore;
};

// The balance score of the races' figures by `by` (see the top of this header); nullopt
// when fewer than two races have a home or none is credited anything by that measure.
std::optional<double> BalanceScore(const MapFigures& figures, ScoreBy by);

// True when score `a` is fairer than `b`: a lower number; no score is never fairer than a
// number, and two equal scores are equally fair (false).
bool FairerScore(const std::optional<double>& a, const std::optional<double>& b);

// Every figure of the map, with R = radius (see RaceFigures) and the score by `by`. Takes
// well under a second at a million planets. Throws Cancelled when `stop` asks it to stop.
MapFigures ComputeFigures(const Map& map, double radius, ScoreBy by = ScoreBy::kValue,
                          std::stop_token stop = {});

// The spread of a figure, or nullptr when no race has it.
const FigureSpread* SpreadOf(const MapFigures& figures, Figure figure);

// True when the race's value of the figure is the unfair end of its spread (the lowest or
// the highest, as the figure's Worse says) and the races do not all have the same value.
bool IsWorst(const MapFigures& figures, int race, Figure figure);

// The map-wide pair counts, closePairs and samePositionPairs of MapWideCounts, on the
// positions as written: pairs closer than 1 (distance < 1, so exactly 1.00 apart is not) and
// pairs at one written position. Planets with a position that is not finite are left out.
// O(n log n) for any positions. Throws Cancelled when `stop` asks it to stop.
struct PairCounts {
  std::int64_t closer = 0;
  std::int64_t samePosition = 0;
};
PairCounts CountPairs(const Map& map, std::stop_token stop = {});

// The same counts from every pair of planets: the reference for CountPairs.
PairCounts CountPairsByAllPairs(const Map& map);

// Names that more than one planet bears (by hash, then by text).
std::int64_t CountRepeatedNames(const Map& map);

// The same count from an ordered table of the names: the reference for CountRepeatedNames.
std::int64_t CountRepeatedNamesByTable(const Map& map);

}  // namespace quarnel
