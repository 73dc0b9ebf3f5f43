// Names that more than one planet bears.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>

#include "analysis/analysis.h"
#include "map/shares.h"

namespace quarnel {
namespace {

std::uint64_t HashOf(std::string_view text) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

// The repeated names among the names of one hash: almost always one name, else sorted to
// tell them apart.
std::int64_t RepeatedAmong(std::span<const std::string_view> names) {
  if (std::all_of(names.begin(), names.end(), [&](std::string_view n) { return n == names[0]; })) {
    return 1;
  }
  std::vector<std::string_view> sorted(names.begin(), names.end());
  std::sort(sorted.begin(), sorted.end());
  std::int64_t repeated = 0;
  for (std::size_t a = 0; a < sorted.size();) {
    std::size_t b = a + 1;
    while (b < sorted.size() && sorted[b] == sorted[a]) ++b;
    if (b - a > 1) ++repeated;
    a = b;
  }
  return repeated;
}

// A name of at most 11 bytes as 12 bytes: its bytes, zeros, then its length. Two such keys
// are equal exactly when the names are.
struct ShortName {
  std::uint32_t a = 0, b = 0, c = 0;
  auto operator<=>(const ShortName&) const = default;
};
constexpr std::size_t kShortName = sizeof(ShortName) - 1;

ShortName ShortNameOf(std::string_view name) {
  unsigned char bytes[sizeof(ShortName)] = {};
  std::memcpy(bytes, name.data(), name.size());
  bytes[kShortName] = static_cast<unsigned char>(name.size());
  ShortName key;
  std::memcpy(&key, bytes, sizeof key);
  return key;
}

// Runs of equal values in a sorted list that are longer than one.
template <typename T>
std::int64_t RepeatedRuns(std::span<const T> sorted) {
  std::int64_t repeated = 0;
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i + 1;
    while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
    repeated += j - i > 1;
    i = j;
  }
  return repeated;
}

// The repeated names among the longer names (their planets' indices), by hash, then by
// text where hashes agree.
std::int64_t RepeatedLongNames(const Map& map, const std::vector<std::uint32_t>& planets) {
  std::vector<std::pair<std::uint64_t, std::uint32_t>> hashes;
  hashes.reserve(planets.size());
  for (const std::uint32_t i : planets) hashes.emplace_back(HashOf(map.Name(map.planets[i])), i);
  std::sort(hashes.begin(), hashes.end());
  std::int64_t repeated = 0;
  std::vector<std::string_view> group;
  for (std::size_t i = 0; i < hashes.size();) {
    std::size_t j = i + 1;
    while (j < hashes.size() && hashes[j].first == hashes[i].first) ++j;
    if (j - i > 1) {
      group.clear();
      for (std::size_t k = i; k < j; ++k) group.push_back(map.Name(map.planets[hashes[k].second]));
      repeated += RepeatedAmong(group);
    }
    i = j;
  }
  return repeated;
}

// The short names are dealt into buckets by a hash of their key, so that equal names share a
// bucket and the buckets can be sorted and counted apart; the count does not depend on how
// many there are.
constexpr int kBucketBits = 6;
constexpr std::size_t kBuckets = std::size_t{1} << kBucketBits;
constexpr std::size_t kPlanetsPerPiece = 1 << 16;

std::size_t BucketOf(const ShortName& key) {
  const std::uint64_t h = (key.a * 0x9e3779b97f4a7c15ull) ^ (key.b * 0xc2b2ae3d27d4eb4full) ^
                          (key.c * 0x165667b19e3779f9ull);
  return static_cast<std::size_t>((h * 0xff51afd7ed558ccdull) >> (64 - kBucketBits));
}

// The short names of a map's pieces dealt into buckets: keys holds bucket 0's names, then
// bucket 1's, …; the indices of the longer names are kept apart, in map order.
struct DealtNames {
  std::vector<ShortName> keys;
  std::vector<std::size_t> bucketStart;  // kBuckets + 1 entries
  std::vector<std::uint32_t> longNames;
};

DealtNames DealNames(const Map& map) {
  const std::size_t n = map.planets.size();
  const std::size_t pieces = PieceCountOf(n, kPlanetsPerPiece);
  const auto nameOf = [&map](std::size_t i) { return map.Name(map.planets[i]); };
  // Per piece, how many short names go to each bucket, and its long names.
  std::vector<std::array<std::size_t, kBuckets>> counts(pieces);
  std::vector<std::vector<std::uint32_t>> longNames(pieces);
  RunTasks(pieces, [&](std::size_t p) {
    counts[p].fill(0);
    for (std::size_t i = PieceStart(n, pieces, p); i < PieceStart(n, pieces, p + 1); ++i) {
      const std::string_view name = nameOf(i);
      if (name.size() <= kShortName) {
        ++counts[p][BucketOf(ShortNameOf(name))];
      } else {
        longNames[p].push_back(static_cast<std::uint32_t>(i));
      }
    }
  });
  // Where each piece's names of each bucket go: by bucket, then by piece.
  DealtNames dealt;
  dealt.bucketStart.assign(kBuckets + 1, 0);
  std::vector<std::array<std::size_t, kBuckets>> at(pieces);
  std::size_t total = 0;
  for (std::size_t b = 0; b < kBuckets; ++b) {
    dealt.bucketStart[b] = total;
    for (std::size_t p = 0; p < pieces; ++p) {
      at[p][b] = total;
      total += counts[p][b];
    }
  }
  dealt.bucketStart[kBuckets] = total;
  dealt.keys.resize(total);
  RunTasks(pieces, [&](std::size_t p) {
    for (std::size_t i = PieceStart(n, pieces, p); i < PieceStart(n, pieces, p + 1); ++i) {
      const std::string_view name = nameOf(i);
      if (name.size() > kShortName) continue;
      const ShortName key = ShortNameOf(name);
      dealt.keys[at[p][BucketOf(key)]++] = key;
    }
  });
  for (const auto& piece : longNames) {
    dealt.longNames.insert(dealt.longNames.end(), piece.begin(), piece.end());
  }
  return dealt;
}

}  // namespace

// Names of up to 11 bytes (every name a run makes) are sorted as 12-byte keys, which need no
// look at the text again, bucket by bucket on a few threads; longer ones by hash.
std::int64_t CountRepeatedNames(const Map& map) {
  DealtNames dealt = DealNames(map);
  std::array<std::int64_t, kBuckets> repeated{};
  RunTasks(kBuckets, [&](std::size_t b) {
    const auto begin = dealt.keys.begin() + static_cast<std::ptrdiff_t>(dealt.bucketStart[b]);
    const auto end = dealt.keys.begin() + static_cast<std::ptrdiff_t>(dealt.bucketStart[b + 1]);
    std::sort(begin, end);
    repeated[b] = RepeatedRuns(std::span<const ShortName>(begin, end));
  });
  std::int64_t total = RepeatedLongNames(map, dealt.longNames);
  for (const std::int64_t r : repeated) total += r;
  return total;
}

std::int64_t CountRepeatedNamesByTable(const Map& map) {
  std::map<std::string, int, std::less<>> counts;
  for (const Planet& p : map.planets) ++counts[std::string(map.Name(p))];
  std::int64_t repeated = 0;
  for (const auto& [name, count] : counts) repeated += count > 1;
  return repeated;
}

}  // namespace quarnel
