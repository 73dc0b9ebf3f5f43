// Names that more than one planet bears.
#include <algorithm>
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

}  // namespace

std::int64_t CountRepeatedNames(const Map& map) {
  std::vector<std::pair<std::uint64_t, std::uint32_t>> hashes;
  hashes.reserve(map.planets.size());
  for (std::size_t i = 0; i < map.planets.size(); ++i) {
    hashes.emplace_back(HashOf(map.Name(map.planets[i])), static_cast<std::uint32_t>(i));
  }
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

std::int64_t CountRepeatedNamesByTable(const Map& map) {
  std::map<std::string, int, std::less<>> counts;
  for (const Planet& p : map.planets) ++counts[std::string(map.Name(p))];
  std::int64_t repeated = 0;
  for (const auto& [name, count] : counts) repeated += count > 1;
  return repeated;
}

}  // namespace quarnel
