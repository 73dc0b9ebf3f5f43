// Names that more than one planet bears.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "analysis/analysis.h"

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
std::int64_t RepeatedRuns(const std::vector<T>& sorted) {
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

}  // namespace

// Names of up to 11 bytes (every name a run makes) are sorted as 12-byte keys, which need no
// look at the text again; longer ones by hash.
std::int64_t CountRepeatedNames(const Map& map) {
  std::vector<ShortName> shortNames;
  std::vector<std::uint32_t> longNames;
  shortNames.reserve(map.planets.size());
  for (std::size_t i = 0; i < map.planets.size(); ++i) {
    const std::string_view name = map.Name(map.planets[i]);
    if (name.size() <= kShortName) {
      shortNames.push_back(ShortNameOf(name));
    } else {
      longNames.push_back(static_cast<std::uint32_t>(i));
    }
  }
  std::sort(shortNames.begin(), shortNames.end());
  return RepeatedRuns(shortNames) + RepeatedLongNames(map, longNames);
}

std::int64_t CountRepeatedNamesByTable(const Map& map) {
  std::map<std::string, int, std::less<>> counts;
  for (const Planet& p : map.planets) ++counts[std::string(map.Name(p))];
  std::int64_t repeated = 0;
  for (const auto& [name, count] : counts) repeated += count > 1;
  return repeated;
}

}  // namespace quarnel
