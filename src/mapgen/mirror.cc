#include "mapgen/mirror.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "mapgen/random.h"
#include "mapgen/shuffle.h"

namespace quarnel {
namespace {

// More than a mirrored line can be longer than its original (its coordinates may take a
// digit or a sign more): the room made for the copy beyond the original's bytes.
constexpr std::size_t kRoomPerMirroredLine = 16;

Turn Times(const Turn& a, const Turn& b) {
  return {a.xx * b.xx + a.xy * b.yx, a.xx * b.xy + a.xy * b.yy, a.yx * b.xx + a.yy * b.yx,
          a.yx * b.xy + a.yy * b.yy};
}

// The rotation taking direction `from` to direction `to`. The lengths' product is taken as
// the root of the squares' product, so that two diagonals give exactly 2 and the entries
// exactly -1, 0 or 1.
Turn RotationBetween(Facing from, Facing to) {
  const double dot = from.x * to.x + from.y * to.y;
  const double cross = from.x * to.y - from.y * to.x;
  const double norm =
      std::sqrt(static_cast<double>((from.x * from.x + from.y * from.y) * (to.x * to.x + to.y * to.y)));
  const double c = dot / norm, s = cross / norm;
  return {c, -s, s, c};
}

// The reflection that reverses direction `d` and keeps the line across it: I - 2 d dᵀ / |d|².
Turn ReflectionAlong(Facing d) {
  const double square = d.x * d.x + d.y * d.y;
  return {1 - 2 * d.x * d.x / square, -2 * d.x * d.y / square, -2 * d.y * d.x / square,
          1 - 2 * d.y * d.y / square};
}

// The name's prefix, up to its first '-' ("HW", "S", …).
std::string_view PrefixOf(std::string_view name) { return name.substr(0, name.find('-')); }

// The last word of a tagged planet line: its owner tag.
std::string_view TagOf(std::string_view line) {
  const std::size_t blank = line.find_last_of(' ');
  return blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
}

}  // namespace

Facing FacingOf(int race) {
  static constexpr Facing kFacings[kRaces] = {{-1, 1}, {1, -1}, {1, 1},  {-1, -1},
                                              {-1, 1}, {1, -1}, {-1, -1}, {1, 1},
                                              {-1, 0}, {1, 0},  {-1, 0}, {1, 0}};
  return kFacings[std::clamp(race, 1, kRaces) - 1];
}

Turn MirrorTurn(int race) {
  const bool second = race % 2 == 0;
  const int leader = second ? race - 1 : race;
  const Turn rotation = RotationBetween(FacingOf(1), FacingOf(leader));
  return second ? Times(ReflectionAlong(FacingOf(leader)), rotation) : rotation;
}

bool MirrorCluster(const PackedLines& first, double firstX, double firstY, int race, double cx,
                   double cy, RandomSource& random, PackedLines* list,
                   const std::atomic<bool>* cancel) {
  list->clear();
  list->reserve(first.size(), first.bytes().size() + first.size() * kRoomPerMirroredLine);
  const Turn turn = MirrorTurn(race);
  const std::string firstTag = OwnerTag(RaceName(1));
  const std::string raceTag = OwnerTag(RaceName(race));
  PlanetFields planet;
  for (const std::string_view line : first) {
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
      list->clear();
      return false;
    }
    ParsePlanetLine(line, &planet);
    const double ox = planet.x - firstX, oy = planet.y - firstY;
    planet.x = cx + (turn.xx * ox + turn.xy * oy);
    planet.y = cy + (turn.yx * ox + turn.yy * oy);
    planet.name = MakePlanetName(random, PrefixOf(planet.name));
    const std::string_view tag = TagOf(line) == firstTag ? std::string_view(raceTag) : TagOf(line);
    const std::string text = FormatPlanetLine(PlanetLineKind::Full, planet);
    list->AppendBuilt([&](std::string& bytes) {
      bytes.append(text).append(1, ' ').append(tag);
      return true;
    });
  }
  return true;
}

bool MirrorClusters(const std::array<Centre, kRaces>& centres, std::uint64_t seed,
                    unsigned threads, std::array<PackedLines, kRaces>& clusters,
                    std::array<RaceOutcome, kRaces>& outcomes, const std::atomic<bool>* cancel) {
  std::atomic<int> next{2};
  std::atomic<bool> stopped{false};
  std::mutex failureMutex;
  std::exception_ptr failure;
  const auto work = [&] {
    for (int race = next.fetch_add(1); race <= kRaces; race = next.fetch_add(1)) {
      try {
        EngineRandom random(StreamSeed(seed, static_cast<unsigned>(race)));
        const Centre centre = centres[race - 1];
        if (!MirrorCluster(clusters[0], centres[0].x, centres[0].y, race, centre.x, centre.y,
                           random, &clusters[race - 1], cancel)) {
          stopped.store(true);
        }
        outcomes[race - 1] = {outcomes[0].planets, outcomes[0].unspaced, 0};
      } catch (...) {
        std::lock_guard lock(failureMutex);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  const unsigned count = std::clamp(threads, 1u, static_cast<unsigned>(kRaces - 1));
  std::vector<std::thread> workers;
  workers.reserve(count - 1);
  for (unsigned i = 1; i < count; ++i) workers.emplace_back(work);
  work();
  for (auto& worker : workers) worker.join();
  if (failure) std::rethrow_exception(failure);
  return !stopped.load();
}

}  // namespace quarnel
