// The map-wide pair counts: pairs closer than 1 and pairs at one written position.
//
// Positions are taken as written, in whole hundredths (written.h). Those within the exact
// range are counted in a grid (pair_grid.h).
//
// A position beyond the exact range (only a crafted report has one) has a coordinate whose
// magnitude is above 2.3·10^16, where doubles are whole numbers at least 4 apart: such a
// planet is closer than 1 only to one with that very coordinate, which leaves a sweep along
// the other coordinate.
#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/pair_grid.h"
#include "analysis/written.h"
#include "map/shares.h"

namespace quarnel {
namespace {

constexpr std::int64_t kUnit = 100;  // 1 in hundredths

std::int64_t PairsAmong(std::int64_t n) { return n * (n - 1) / 2; }

// A planet beyond the exact range: its far coordinate (a whole number) and the other one,
// in hundredths when that one is within the exact range.
struct FarEntry {
  bool farInX;  // else far in Y only
  double far;
  bool otherExact;
  std::int64_t otherHundredths;
  double other;
  auto operator<=>(const FarEntry&) const = default;
};

FarEntry FarEntryOf(const Planet& p) {
  const std::optional<std::int64_t> hx = WrittenHundredths(p.x);
  const bool farInX = !hx;
  const double other = farInX ? p.y : p.x;
  const std::optional<std::int64_t> h = farInX ? WrittenHundredths(p.y) : hx;
  // An exact other coordinate is ordered by its hundredths alone.
  return {farInX, farInX ? p.x : p.y, h.has_value(), h.value_or(0), h ? 0.0 : other};
}

// The pairs among planets that share their far coordinate (entries[begin, end)), sorted by
// the other one: closer than 1 when the other coordinates are too (within the exact range),
// or equal.
PairCounts CountAlongLine(const std::vector<FarEntry>& entries, std::size_t begin,
                          std::size_t end) {
  PairCounts counts;
  std::size_t low = begin;
  for (std::size_t i = begin; i < end;) {
    std::size_t j = i + 1;
    while (j < end && entries[j] == entries[i]) ++j;
    counts.samePosition += PairsAmong(static_cast<std::int64_t>(j - i));
    if (!entries[i].otherExact) {
      counts.closer += PairsAmong(static_cast<std::int64_t>(j - i));
    } else {
      for (std::size_t k = i; k < j; ++k) {
        while (entries[k].otherHundredths - entries[low].otherHundredths >= kUnit) ++low;
        counts.closer += static_cast<std::int64_t>(k - low);
      }
    }
    i = j;
  }
  return counts;
}

PairCounts CountFar(std::vector<FarEntry> entries) {
  std::sort(entries.begin(), entries.end());
  PairCounts counts;
  for (std::size_t i = 0; i < entries.size();) {
    std::size_t j = i + 1;
    while (j < entries.size() && entries[j].farInX == entries[i].farInX &&
           entries[j].far == entries[i].far && entries[j].otherExact == entries[i].otherExact) {
      ++j;
    }
    const PairCounts line = CountAlongLine(entries, i, j);
    counts.closer += line.closer;
    counts.samePosition += line.samePosition;
    i = j;
  }
  return counts;
}

// The planets beyond the exact range, found in pieces of the map on a few threads.
std::vector<FarEntry> FarEntriesOf(const Map& map) {
  constexpr std::size_t kPlanetsPerPiece = 1 << 16;
  const std::size_t n = map.planets.size(), pieces = PieceCountOf(n, kPlanetsPerPiece);
  std::vector<std::vector<FarEntry>> found(pieces);
  RunTasks(pieces, [&](std::size_t piece) {
    for (std::size_t i = PieceStart(n, pieces, piece); i < PieceStart(n, pieces, piece + 1); ++i) {
      const Planet& p = map.planets[i];
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      if (!WrittenPointOf(p.x, p.y).exact) found[piece].push_back(FarEntryOf(p));
    }
  });
  std::vector<FarEntry> far;
  for (const auto& piece : found) far.insert(far.end(), piece.begin(), piece.end());
  return far;
}

}  // namespace

PairCounts CountPairs(const Map& map, std::stop_token stop) {
  PairCounts counts = CountFar(FarEntriesOf(map));
  const LatticePairs grid = CountLatticePairs(map, stop);
  counts.closer += grid.closer;
  counts.samePosition += grid.samePosition;
  return counts;
}

PairCounts CountPairsByAllPairs(const Map& map) {
  std::vector<WrittenPoint> at;
  for (const Planet& p : map.planets) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    at.push_back(WrittenPointOf(p.x, p.y));
    at.back().fx = WrittenValue(p.x);  // the values as written, for the same position
    at.back().fy = WrittenValue(p.y);
  }
  const WrittenPoint unitAway = WrittenPointOf(1, 0), origin = WrittenPointOf(0, 0);
  const SquaredDistance one = SquaredDistanceBetween(unitAway, origin);
  PairCounts counts;
  for (std::size_t i = 0; i < at.size(); ++i) {
    for (std::size_t j = i + 1; j < at.size(); ++j) {
      const SquaredDistance d = SquaredDistanceBetween(at[i], at[j]);
      counts.closer += Less(d, one);
      counts.samePosition += at[i].fx == at[j].fx && at[i].fy == at[j].fy;
    }
  }
  return counts;
}

}  // namespace quarnel
