/*
 * Turns a map into balance figures for each race and for the map as a whole. ComputeFigures picks
 * one home per race, measures the distances between homes, then counts and credits the uninhabited
 * planets around them on a second thread while names and pairs are counted on the first. Only when
 * both are done does it reduce the figures to spreads and a score. Distances are compared through
 * written positions, in exact integers where the range allows, while the reported distances come
 * from the planets' own coordinates. Races are numbered from 1 and stored at index race - 1
 * throughout.
 */
#include "analysis/analysis.h"

#include <algorithm>
#include <future>
#include <limits>
#include <map>
#include <string>

#include "analysis/written.h"

namespace quarnel {
namespace {

// The order here is the order of MapFigures::spreads, and the first entry is what InfoOf returns
// for an unknown figure. A new entry also needs a case in FigureValue, or it has no value and gets
// no spread. The last column tells IsWorst which end of the range to mark.
constexpr FigureInfo kFigures[] = {
    {Figure::kPartnerDistance, "partner_distance", "До партнёра", 2, Worse::kLower},
    {Figure::kNearestHomeDistance, "nearest_home_distance", "До ближайшей родины", 2,
     Worse::kLower},
    {Figure::kNearestRivalDistance, "nearest_rival_distance", "До ближайшей родины не партнёра",
     2, Worse::kLower},
    {Figure::kCreditedPlanets, "credited_planets", "Своих свободных", 2, Worse::kLower},
    {Figure::kCreditedSize, "credited_size", "Свой размер", 2, Worse::kLower},
    {Figure::kCreditedResources, "credited_resources", "Свои ресурсы", 2, Worse::kLower},
    {Figure::kCreditedValue, "credited_value", "Ценность (размер × ресурсы)", 2, Worse::kLower},
    {Figure::kUninhabited, "uninhabited", "Свободных в R", 0, Worse::kLower},
    {Figure::kSuper, "super", "S", 0, Worse::kLower},
    {Figure::kBig, "big", "B", 0, Worse::kLower},
    {Figure::kNormal, "normal", "N", 0, Worse::kLower},
    {Figure::kRich, "rich", "R", 0, Worse::kLower},
    {Figure::kTrash, "trash", "T", 0, Worse::kLower},
    {Figure::kOther, "other", "Прочих", 0, Worse::kLower},
    {Figure::kTotalSize, "total_size", "Размер", 2, Worse::kLower},
    {Figure::kTotalResources, "total_resources", "Ресурсы", 2, Worse::kLower},
    {Figure::kContested, "contested", "Спорных", 0, Worse::kHigher},
    {Figure::kUnspaced, "unspaced", "Без интервала", 0, Worse::kHigher},
};

struct ScoreByEntry {
  ScoreBy by;
  std::string_view key, title;
};
// The first entry doubles as the fallback of ScoreByKey and ScoreByTitle.
constexpr ScoreByEntry kScoreBy[] = {
    {ScoreBy::kValue, "value", "ценность"},
    {ScoreBy::kSize, "size", "размер"},
    {ScoreBy::kResources, "resources", "ресурсы"},
};

// How often the long loops look at their stop token.
constexpr std::size_t kStopCheckEvery = 1 << 14;

// A sum that may have grown beyond the largest double, as the largest double.
double Finite(long double sum) {
  // The limits are tested before the cast because converting a long double outside the range of
  // double is undefined.
  constexpr long double kLargest = std::numeric_limits<double>::max();
  if (sum > kLargest) return std::numeric_limits<double>::max();
  if (sum < -kLargest) return -std::numeric_limits<double>::max();
  return static_cast<double>(sum);
}

// The homes of the races that have one, with their written positions.
struct Home {
  // Counted from 1, so the race's figures are at races[race - 1].
  int race;
  // Points into map.planets, so the map must outlive the homes and its planet list must not change
  // meanwhile.
  const Planet* planet;
  WrittenPoint at;
};

// Keeps race order but leaves out races without a home, so an index into the result is not a race
// number: if race 1 has no home, homes[0] may belong to race 2.
std::vector<Home> HomesOf(const Map& map, const MapFigures& figures) {
  std::vector<Home> homes;
  for (const RaceFigures& race : figures.races) {
    if (!race.home) continue;
    const Planet& p = map.planets[*race.home];
    homes.push_back({race.race, &p, WrittenPointOf(p.x, p.y)});
  }
  return homes;
}

// The nearest of the other homes for which `take` holds (the lowest race among equally near
// ones), as its index in homes; nullopt when there is none.
template <typename Take>
std::optional<std::size_t> NearestHome(const std::vector<Home>& homes, std::size_t from,
                                       Take take) {
  std::optional<std::size_t> nearest;
  SquaredDistance best;
  for (std::size_t h = 0; h < homes.size(); ++h) {
    if (h == from || !take(homes[h])) continue;
    const SquaredDistance d = SquaredDistanceBetween(homes[from].at, homes[h].at);
    // The strict comparison keeps the earlier home on a tie, which is the lower race because homes
    // stand in race order. The first candidate is taken without looking at best, which is not set
    // yet.
    if (!nearest || Less(d, best)) {
      nearest = h;
      best = d;
    }
  }
  return nearest;
}

// The nearest home is chosen by written positions, but the distance reported is taken from the
// coordinates themselves.
double HomeDistance(const Home& a, const Home& b) {
  return PlanarDistance(a.planet->x, a.planet->y, b.planet->x, b.planet->y);
}

// Distances between the homes: to the partner's, to the nearest and to the nearest that is
// not the partner's.
void MeasureHomes(const std::vector<Home>& homes, MapFigures& figures) {
  for (std::size_t h = 0; h < homes.size(); ++h) {
    RaceFigures& race = figures.races[homes[h].race - 1];
    const int partner = PairPartner(race.race);
    const auto any = NearestHome(homes, h, [](const Home&) { return true; });
    // When the only other home is the partner's, this finds nothing and the rival fields stay
    // unset, although the nearest home is known.
    const auto rival = NearestHome(homes, h, [partner](const Home& o) { return o.race != partner; });
    const auto mate = NearestHome(homes, h, [partner](const Home& o) { return o.race == partner; });
    if (mate) race.partnerDistance = HomeDistance(homes[h], homes[*mate]);
    if (any) {
      race.nearestHomeDistance = HomeDistance(homes[h], homes[*any]);
      race.nearestHomeRace = homes[*any].race;
    }
    if (rival) {
      race.nearestRivalDistance = HomeDistance(homes[h], homes[*rival]);
      race.nearestRivalRace = homes[*rival].race;
    }
  }
}

void CountKind(RaceFigures& race, PlanetKind kind) {
  switch (kind) {
    case PlanetKind::kSuper:
      ++race.super;
      return;
    case PlanetKind::kBig:
      ++race.big;
      return;
    case PlanetKind::kNormal:
      ++race.normal;
      return;
    case PlanetKind::kRich:
      ++race.rich;
      return;
    case PlanetKind::kTrash:
      ++race.trash;
      return;
    // Every remaining kind lands here, so the six counters together add up to the race's
    // uninhabited count.
    default:
      ++race.other;
      return;
  }
}

// The credited totals of one race while they are summed (long double, so that no sum of
// products overflows).
struct Credit {
  // Sums of shares, so planets need not be whole: a planet tied between two homes adds 0.5 to
  // each.
  long double planets = 0, size = 0, resources = 0, value = 0;
};

// How one planet's squared distances to the homes compare: exactly, in hundredths², when
// the planet, every home and R are within the exact range (every map a run makes), else
// through SquaredDistance.
struct ExactDistances {
  using Value = __int128;
  static bool Less(Value a, Value b) { return a < b; }
  static bool Equal(Value a, Value b) { return a == b; }
  Value r2;
  // A planet exactly at distance R counts as within it.
  bool Holds(Value d) const { return d <= r2; }
};

// The same in 64 bits, for a planet and homes whose hundredths are all below kSmall in
// magnitude (every map a run makes): each difference is below 2^31, the sum of two squares
// below 2^63. R² beyond 64 bits holds every such distance.
struct SmallDistances {
  // In map units this is 10,737,418.24 either side of zero.
  static constexpr std::int64_t kSmall = std::int64_t{1} << 30;
  using Value = std::int64_t;
  static bool Less(Value a, Value b) { return a < b; }
  static bool Equal(Value a, Value b) { return a == b; }
  // An inexact point is refused whatever its coordinates, as the integer arithmetic is meant only
  // for positions held exactly in hundredths.
  static bool IsSmall(const WrittenPoint& p) {
    return p.exact && p.x < kSmall && p.x > -kSmall && p.y < kSmall && p.y > -kSmall;
  }
  // Narrowing without the cap could turn a huge R² into a small or negative number, and planets
  // well within R would be dropped.
  explicit SmallDistances(__int128 radius2)
      : r2(radius2 > std::numeric_limits<Value>::max() ? std::numeric_limits<Value>::max()
                                                        : static_cast<Value>(radius2)) {}
  Value r2;
  bool Holds(Value d) const { return d <= r2; }
};

// The fallback for positions or a radius outside the exact range. It has the same interface as the
// two integer versions, so TallyPlanet is written once for all three. It holds the radius by
// reference and must not outlive it.
struct WideDistances {
  using Value = SquaredDistance;
  static bool Less(const Value& a, const Value& b) { return quarnel::Less(a, b); }
  static bool Equal(const Value& a, const Value& b) { return quarnel::Equal(a, b); }
  const WrittenRadius& radius;
  bool Holds(const Value& d) const { return radius.Holds(d); }
};

// Counts a planet for one home that has it within R. It is contested when another home is strictly
// nearer; homes tied for nearest all pass true, so a tie alone contests nothing.
void CountWithin(RaceFigures& race, const Planet& p, bool nearest) {
  ++race.uninhabited;
  CountKind(race, p.kind);
  race.totalSize += p.size;
  race.totalResources += p.resources;
  if (!nearest) ++race.contested;
}

void AddCredit(Credit& c, const Planet& p, long double share) {
  c.planets += share;
  c.size += share * p.size;
  c.resources += share * p.resources;
  // The cast makes the product long double from the start; two large doubles multiplied as double
  // could overflow before the share is applied.
  c.value += share * (static_cast<long double>(p.size) * p.resources);
}

// One uninhabited planet, at squared distances d from the homes: the figures within R of
// each home, and the planet's credit to its nearest homes when they lie within R.
template <typename Compare>
void TallyPlanet(const Planet& p, const typename Compare::Value* d, const std::vector<Home>& homes,
                 const Compare& compare, MapFigures& figures,
                 std::array<Credit, kRaceCount>& credit) {
  // Reads d[0] without a test, so there must be at least one home; MeasureUninhabited returns
  // early when there is none.
  std::size_t nearest = 0;
  for (std::size_t h = 1; h < homes.size(); ++h) {
    if (Compare::Less(d[h], d[nearest])) nearest = h;
  }
  // With squared distances 25, 25 and 100 and R² = 64, ties becomes 2, the first two homes count
  // the planet uncontested and each is credited 0.5. With R² = 100 the third home counts it too,
  // as contested, and still gets no credit.
  int ties = 0;
  for (std::size_t h = 0; h < homes.size(); ++h) {
    const bool tie = Compare::Equal(d[h], d[nearest]);
    ties += tie;
    if (compare.Holds(d[h])) CountWithin(figures.races[homes[h].race - 1], p, tie);
  }
  // If the nearest home is beyond R, so are all the others, and the planet is credited to nobody.
  if (!compare.Holds(d[nearest])) return;
  // The nearest home equals itself, so ties is at least 1 here. The shares are only known after
  // the loop above has seen every home, hence the second pass.
  const long double share = 1.0L / ties;
  for (std::size_t h = 0; h < homes.size(); ++h) {
    if (Compare::Equal(d[h], d[nearest])) AddCredit(credit[homes[h].race - 1], p, share);
  }
}

// How the homes' positions compare: all exact, and all small too.
struct HomesRange {
  // Small implies exact, because IsSmall demands an exact point.
  bool exact = false, small = false;
};

// Chooses the narrowest arithmetic that fits this planet, the homes and R together. All distances
// of one planet are computed in one type, since they are compared with each other; different
// planets may take different paths.
void MeasurePlanet(const Planet& p, const std::vector<Home>& homes, const WrittenRadius& radius,
                   HomesRange range, MapFigures& figures, std::array<Credit, kRaceCount>& credit) {
  const WrittenPoint at = WrittenPointOf(p.x, p.y);
  const std::optional<__int128> r2 = radius.ExactHundredths2();
  if (range.small && r2 && SmallDistances::IsSmall(at)) {
    std::int64_t d[kRaceCount] = {};
    for (std::size_t h = 0; h < homes.size(); ++h) {
      // For a planet at (3, 4) and a home at (0, 0) this gives 300² + 400² = 250000 hundredths²,
      // which is exactly R² for R = 5, so the planet is within R.
      const std::int64_t dx = at.x - homes[h].at.x, dy = at.y - homes[h].at.y;
      d[h] = dx * dx + dy * dy;
    }
    TallyPlanet(p, d, homes, SmallDistances(*r2), figures, credit);
    return;
  }
  // Reached when some coordinate is too large for 64 bits but everything is still exact, so ties
  // and the border of R are decided without rounding.
  if (at.exact && range.exact && r2) {
    __int128 d[kRaceCount] = {};
    for (std::size_t h = 0; h < homes.size(); ++h) {
      const __int128 dx = at.x - homes[h].at.x, dy = at.y - homes[h].at.y;
      d[h] = dx * dx + dy * dy;
    }
    TallyPlanet(p, d, homes, ExactDistances{*r2}, figures, credit);
    return;
  }
  // The last resort, when the planet, some home or R has no exact form.
  SquaredDistance d[kRaceCount];
  for (std::size_t h = 0; h < homes.size(); ++h) d[h] = SquaredDistanceBetween(at, homes[h].at);
  TallyPlanet(p, d, homes, WideDistances{radius}, figures, credit);
}

// The uninhabited planets within R of each home, and those credited to each.
void MeasureUninhabited(const Map& map, const std::vector<Home>& homes, double radius,
                        MapFigures& figures, const std::stop_token& stop) {
  // Without homes there is nothing to measure from, and the credited fields keep their initial
  // values.
  if (homes.empty()) return;
  const WrittenRadius r(radius);
  HomesRange range;
  // The homes are classified once, ahead of the loop, since the answer is the same for every
  // planet.
  range.exact = std::all_of(homes.begin(), homes.end(), [](const Home& h) { return h.at.exact; });
  range.small = std::all_of(homes.begin(), homes.end(),
                            [](const Home& h) { return SmallDistances::IsSmall(h.at); });
  std::array<Credit, kRaceCount> credit{};
  for (std::size_t i = 0; i < map.planets.size(); ++i) {
    // True at index 0 and then once in 16384 planets, so a stop requested early is noticed before
    // any work. The exception travels through the future to ComputeFigures.
    if (i % kStopCheckEvery == 0) ThrowIfStopped(stop);
    const Planet& p = map.planets[i];
    if (p.owner == kUninhabitedOwner) MeasurePlanet(p, homes, r, range, figures, credit);
  }
  // Races without a home are written too, with zero credit; FigureValue keeps those zeros out of
  // the spreads and tables.
  for (RaceFigures& race : figures.races) {
    const Credit& c = credit[race.race - 1];
    race.creditedPlanets = Finite(c.planets);
    race.creditedSize = Finite(c.size);
    race.creditedResources = Finite(c.resources);
    race.creditedValue = Finite(c.value);
  }
}

// Races without a value are left out rather than taken as 0. Values 10, 20 and 30 give a mean of
// 20, a spread of 20 and a share of 1.
FigureSpread SpreadOver(const MapFigures& figures, Figure figure) {
  FigureSpread s;
  s.figure = figure;
  long double sum = 0;
  for (const RaceFigures& race : figures.races) {
    const std::optional<double> v = FigureValue(race, figure);
    if (!v) continue;
    // The first value found sets both ends, whatever lowest and highest start with. Strict
    // comparisons then name the lowest race among equals.
    if (s.races == 0 || *v < s.lowest) {
      s.lowest = *v;
      s.lowestRace = race.race;
    }
    if (s.races == 0 || *v > s.highest) {
      s.highest = *v;
      s.highestRace = race.race;
    }
    sum += *v;
    ++s.races;
  }
  if (s.races == 0) return s;
  s.mean = Finite(sum / s.races);
  // Subtracted as long double because the difference of two extreme doubles may exceed the largest
  // double.
  s.spread = Finite(static_cast<long double>(s.highest) - s.lowest);
  // With a mean of 0 there is nothing to divide by, and share keeps its initial value.
  if (s.mean != 0) s.share = Finite(static_cast<long double>(s.spread) / s.mean);
  return s;
}

double CreditedBy(const RaceFigures& race, ScoreBy by) {
  switch (by) {
    case ScoreBy::kSize:
      return race.creditedSize;
    case ScoreBy::kResources:
      return race.creditedResources;
    case ScoreBy::kValue:
      break;
  }
  return race.creditedValue;
}

// The map as a whole, but for the pairs and names.
void CountMapWide(const Map& map, MapWideCounts& wide) {
  wide.planets = static_cast<std::int64_t>(map.planets.size());
  for (const Planet& p : map.planets) {
    // Planets on the edge are inside. The condition is written as a negation so that a NaN
    // coordinate, which fails each comparison, counts as outside.
    if (!(p.x >= 0 && p.x <= map.size && p.y >= 0 && p.y <= map.size)) ++wide.outsideSquare;
  }
  // The total is set only when the map carries the counts, so that unknown stays distinct from
  // zero.
  if (map.unspaced) {
    wide.unspaced = 0;
    for (const std::int64_t n : *map.unspaced) *wide.unspaced += n;
  }
  wide.skippedLines = map.skippedLines;
}

}  // namespace

double DefaultRadius(const Map& map) { return map.clusterSize.value_or(kDefaultRadius); }

// Pairs odd races with the next even one: 5 gives 6 and 6 gives 5. The result may be a race that
// has no home.
int PairPartner(int race) { return race % 2 == 1 ? race + 1 : race - 1; }

// Returns indexes into map.planets. A race's home is its first home world in map order; failing
// that, its first daughter world.
std::array<std::optional<std::size_t>, kRaceCount> FindHomes(const Map& map) {
  std::array<std::optional<std::size_t>, kRaceCount> home, daughter;
  for (std::size_t i = 0; i < map.planets.size(); ++i) {
    const Planet& p = map.planets[i];
    // Keeps owner - 1 within the arrays; a planet of no numbered race cannot be a home.
    if (p.owner < 1 || p.owner > kRaceCount) continue;
    if (p.kind == PlanetKind::kHomeWorld && !home[p.owner - 1]) home[p.owner - 1] = i;
    if (p.kind == PlanetKind::kDaughterWorld && !daughter[p.owner - 1]) daughter[p.owner - 1] = i;
  }
  for (int r = 0; r < kRaceCount; ++r) {
    // Done only after all planets are seen, so a home world late in the list still wins over an
    // earlier daughter world.
    if (!home[r]) home[r] = daughter[r];
  }
  return home;
}

std::span<const FigureInfo> AllFigures() { return kFigures; }

const FigureInfo& InfoOf(Figure figure) {
  for (const FigureInfo& info : kFigures) {
    if (info.figure == figure) return info;
  }
  return kFigures[0];
}

std::string_view ScoreByKey(ScoreBy by) {
  for (const ScoreByEntry& e : kScoreBy) {
    if (e.by == by) return e.key;
  }
  return kScoreBy[0].key;
}

// Unlike the lookups by enum, an unknown key gives nullopt, so the caller can tell it from a real
// choice.
std::optional<ScoreBy> ScoreByOfKey(std::string_view key) {
  for (const ScoreByEntry& e : kScoreBy) {
    if (e.key == key) return e.by;
  }
  return std::nullopt;
}

std::string_view ScoreByTitle(ScoreBy by) {
  for (const ScoreByEntry& e : kScoreBy) {
    if (e.by == by) return e.title;
  }
  return kScoreBy[0].title;
}

// An empty result means the figure does not apply to the race, and SpreadOver skips it.
std::optional<double> FigureValue(const RaceFigures& race, Figure figure) {
  // A race without a home has zero counters, which would otherwise pass for the lowest value on
  // the map.
  const auto ifHome = [&race](auto value) -> std::optional<double> {
    if (!race.home) return std::nullopt;
    return static_cast<double>(value);
  };
  switch (figure) {
    case Figure::kPartnerDistance:
      // The three distances need no test for a home: MeasureHomes sets them only for races that
      // have one.
      return race.partnerDistance;
    case Figure::kNearestHomeDistance:
      return race.nearestHomeDistance;
    case Figure::kNearestRivalDistance:
      return race.nearestRivalDistance;
    case Figure::kCreditedPlanets:
      return ifHome(race.creditedPlanets);
    case Figure::kCreditedSize:
      return ifHome(race.creditedSize);
    case Figure::kCreditedResources:
      return ifHome(race.creditedResources);
    case Figure::kCreditedValue:
      return ifHome(race.creditedValue);
    case Figure::kUninhabited:
      return ifHome(race.uninhabited);
    case Figure::kSuper:
      return ifHome(race.super);
    case Figure::kBig:
      return ifHome(race.big);
    case Figure::kNormal:
      return ifHome(race.normal);
    case Figure::kRich:
      return ifHome(race.rich);
    case Figure::kTrash:
      return ifHome(race.trash);
    case Figure::kOther:
      return ifHome(race.other);
    case Figure::kTotalSize:
      return ifHome(race.totalSize);
    case Figure::kTotalResources:
      return ifHome(race.totalResources);
    case Figure::kContested:
      return ifHome(race.contested);
    case Figure::kUnspaced:
      // Depends on whether the map carries these counts, not on the race having a home.
      if (!race.unspaced) return std::nullopt;
      return static_cast<double>(*race.unspaced);
  }
  return std::nullopt;
}

// 0 means all races with a home are credited equally, 100 that at least one gets nothing. A lowest
// credit of 40 and a highest of 50 give 100 * (1 - 0.8) = 20.
std::optional<double> BalanceScore(const MapFigures& figures, ScoreBy by) {
  int races = 0;
  double lowest = 0, highest = 0;
  for (const RaceFigures& race : figures.races) {
    if (!race.home) continue;
    // Negative credit counts as 0, which keeps the ratio, and so the score, within its range.
    const double v = std::max(CreditedBy(race, by), 0.0);
    lowest = races == 0 ? v : std::min(lowest, v);
    highest = races == 0 ? v : std::max(highest, v);
    ++races;
  }
  // One race has nobody to be compared with, and a highest credit of 0 would mean dividing by
  // zero.
  if (races < 2 || !(highest > 0)) return std::nullopt;
  return 100 * (1 - lowest / highest);
}

// Lower is fairer. A missing score never wins and loses to any present one; equal scores return
// false, so a search that replaces its best on true keeps the earlier candidate.
bool FairerScore(const std::optional<double>& a, const std::optional<double>& b) {
  if (!a) return false;
  return !b || *a < *b;
}

// The homes come first because every distance and credit is measured from them, and the spreads
// and score come last because they read all the race fields.
MapFigures ComputeFigures(const Map& map, double radius, ScoreBy by, std::stop_token stop) {
  MapFigures figures;
  figures.radius = radius;
  const auto homes = FindHomes(map);
  for (int r = 1; r <= kRaceCount; ++r) {
    RaceFigures& race = figures.races[r - 1];
    race.race = r;
    race.home = homes[r - 1];
    if (map.unspaced) race.unspaced = (*map.unspaced)[r - 1];
  }
  const std::vector<Home> placed = HomesOf(map, figures);
  MeasureHomes(placed, figures);
  // The planets around the homes on a thread of their own, meanwhile the names and pairs
  // (each part writes only its own fields).
  std::future<void> around = std::async(std::launch::async, [&] {
    // Works on this function's locals by reference. If a step below throws, the future from
    // std::async waits for the thread in its destructor, and being declared after figures and
    // placed it is destroyed before them.
    MeasureUninhabited(map, placed, radius, figures, stop);
  });
  CountMapWide(map, figures.mapWide);
  // The names first: memory the pairs let go of is then not in the way of the names' room.
  figures.mapWide.repeatedNames = CountRepeatedNames(map);
  // CountRepeatedNames takes no stop token, so a stop requested during it is noticed here, before
  // the pairs are begun.
  ThrowIfStopped(stop);
  const PairCounts pairs = CountPairs(map, stop);
  figures.mapWide.closePairs = pairs.closer;
  figures.mapWide.samePositionPairs = pairs.samePosition;
  // Waits for the thread and rethrows what it threw. It must stay ahead of the spreads and the
  // score, which read the fields that thread writes.
  around.get();

  for (const FigureInfo& info : kFigures) {
    const FigureSpread spread = SpreadOver(figures, info.figure);
    // A figure that no race has a value for gets no entry, which is why SpreadOf can return null.
    if (spread.races > 0) figures.spreads.push_back(spread);
  }
  figures.scoreBy = by;
  figures.balanceScore = BalanceScore(figures, by);
  return figures;
}

// The pointer leads into figures.spreads and is good only while that vector is left unchanged.
const FigureSpread* SpreadOf(const MapFigures& figures, Figure figure) {
  for (const FigureSpread& s : figures.spreads) {
    if (s.figure == figure) return &s;
  }
  return nullptr;
}

bool IsWorst(const MapFigures& figures, int race, Figure figure) {
  const FigureSpread* s = SpreadOf(figures, figure);
  // With no spread all values are equal and nobody is worst. The race is checked here because it
  // indexes the array on the next line.
  if (s == nullptr || s->spread == 0 || race < 1 || race > kRaceCount) return false;
  const std::optional<double> v = FigureValue(figures.races[race - 1], figure);
  if (!v) return false;
  // Exact comparison works because lowest and highest are copies of values from this same
  // FigureValue. Several races can share the worst value, and each of them is marked.
  return *v == (InfoOf(figure).worse == Worse::kLower ? s->lowest : s->highest);
}

}  // namespace quarnel
