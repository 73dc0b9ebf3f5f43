/*
 * Packs planet lines into one growing byte buffer with an end offset and an owner byte per planet,
 * and converts between that form and lines that carry an owner tag. PlanetListOfTagged splits each
 * line with SplitOwnerTag and hands the pieces to Append; Tagged and TaggedLines go the other way
 * through OwnerName and OwnerTag. The buffer size, the last end offset and the owner count belong
 * together, so Append extends all three and ForOverwrite takes them from its caller's vectors.
 */
#include "report/planet_list.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "report/lines.h"

namespace quarnel {
namespace {

// Line ends are stored as 32-bit offsets, so the bytes of all lines together must fit in one.
constexpr std::size_t kMaxBytes = std::numeric_limits<std::uint32_t>::max();

std::unique_ptr<char[]> CopyOf(const char* bytes, std::size_t size) {
  auto copy = std::make_unique_for_overwrite<char[]>(size);
  if (size > 0) std::memcpy(copy.get(), bytes, size);
  return copy;
}

}  // namespace

// Spare capacity is not copied: the copy is exactly full, so its next non-empty Append moves it to
// a larger buffer.
PlanetList::PlanetList(const PlanetList& other)
    : bytes_(CopyOf(other.bytes_.get(), other.size_)),
      size_(other.size_),
      capacity_(other.size_),
      ends_(other.ends_),
      owners_(other.owners_) {}

PlanetList& PlanetList::operator=(const PlanetList& other) {
  // Copies into a temporary and moves that in, so a failed allocation leaves this list as it was.
  if (this != &other) *this = PlanetList(other);
  return *this;
}

std::string PlanetList::Tagged(std::size_t i) const {
  const std::string_view line = Line(i);
  const std::string tag = OwnerTag(OwnerName(Owner(i)));
  std::string tagged;
  tagged.reserve(line.size() + 1 + tag.size());
  tagged.append(line).append(1, ' ').append(tag);
  return tagged;
}

TextLines PlanetList::TaggedLines() const {
  TextLines lines;
  lines.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) lines.push_back(Tagged(i));
  return lines;
}

void PlanetList::Append(std::string_view line, int owner) {
  if (owner < kUninhabitedPlanet || owner > kRaces) {
    throw std::invalid_argument("no owner number " + std::to_string(owner));
  }
  // size_ is at most kMaxBytes, so this subtraction cannot wrap, while a sum could where
  // std::size_t has 32 bits.
  if (line.size() > kMaxBytes - size_) throw std::length_error("planet list past 4 GiB");
  if (size_ + line.size() > capacity_) {
    // Doubling keeps many appends linear: a full buffer of 10 bytes grows to 20 for a 3-byte line,
    // but to 25 for a 15-byte one.
    const std::size_t capacity = std::max(size_ + line.size(), 2 * capacity_);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(grown.get(), bytes_.get(), size_);
    bytes_ = std::move(grown);
    capacity_ = capacity;
  }
  if (!line.empty()) std::memcpy(bytes_.get() + size_, line.data(), line.size());
  size_ += line.size();
  ends_.push_back(static_cast<std::uint32_t>(size_));
  owners_.push_back(static_cast<std::uint8_t>(owner));
}

PlanetList PlanetList::ForOverwrite(std::vector<std::uint32_t> ends,
                                    std::vector<std::uint8_t> owners) {
  if (ends.size() != owners.size()) throw std::invalid_argument("ends and owners differ in number");
  PlanetList list;
  // Has to be read before ends is moved away below. Ends {3, 7, 7, 10} ask for 10 bytes, and
  // planet 2 gets the empty line from 7 to 7.
  list.size_ = ends.empty() ? 0 : ends.back();
  list.capacity_ = list.size_;
  list.bytes_ = std::make_unique_for_overwrite<char[]>(list.size_);
  list.ends_ = std::move(ends);
  list.owners_ = std::move(owners);
  return list;
}

std::string OwnerName(int owner) {
  if (owner == PlanetList::kUninhabitedPlanet) return std::string(kUninhabited);
  if (owner < 1 || owner > kRaces) return {};
  return RaceName(owner);
}

std::optional<int> OwnerOfName(std::string_view name) {
  if (name == kUninhabited) return PlanetList::kUninhabitedPlanet;
  if (name.size() != 7 || name.substr(0, 4) != "Race") return std::nullopt;
  const std::optional<std::int32_t> race = ParseInt32(name.substr(4));
  // The sign test turns away "Race+01", which has the right length and would otherwise depend on
  // how ParseInt32 treats a sign.
  if (!race || *race < 1 || *race > kRaces || name[4] == '+' || name[4] == '-') {
    return std::nullopt;
  }
  return *race;
}

std::optional<SplitLine> SplitOwnerTag(std::string_view tagged) {
  // The tags of nearly every line, looked for first: " <\Uninhabited\>" and " <\RaceNNN\>".
  static const std::string uninhabited = std::string(" ").append(OwnerTag(kUninhabited));
  if (tagged.ends_with(uninhabited)) {
    return SplitLine{tagged.substr(0, tagged.size() - uninhabited.size()), PlanetList::kUninhabitedPlanet};
  }
  constexpr std::size_t kRaceTag = 12;  // " <\Race001\>"
  if (tagged.size() >= kRaceTag) {
    const std::string_view tag = tagged.substr(tagged.size() - kRaceTag);
    if (tag.starts_with(" <\\Race") && tag.ends_with("\\>")) {
      if (const std::optional<int> race = OwnerOfName(tag.substr(3, 7))) {
        return SplitLine{tagged.substr(0, tagged.size() - kRaceTag), *race};
      }
    }
  }
  // The tag is the last word: "<\" + name + "\>", after a blank.
  if (!tagged.ends_with("\\>")) return std::nullopt;
  const std::size_t open = tagged.rfind("<\\");
  if (open == std::string_view::npos || open == 0 || tagged[open - 1] != ' ') return std::nullopt;
  const std::size_t nameAt = open + 2;
  // In "x <\>" the two marks share one backslash: open is 2, nameAt 4 and the size 5, so the name
  // length 5 - 2 - 4 would wrap.
  if (nameAt + 2 > tagged.size()) return std::nullopt;
  const std::optional<int> owner = OwnerOfName(tagged.substr(nameAt, tagged.size() - 2 - nameAt));
  if (!owner) return std::nullopt;
  return SplitLine{tagged.substr(0, open - 1), *owner};
}

PlanetList PlanetListOfTagged(const TextLines& tagged) {
  PlanetList list;
  for (const std::string& line : tagged) {
    const std::optional<SplitLine> split = SplitOwnerTag(line);
    if (!split) throw std::invalid_argument("no owner tag at the end of: " + line);
    list.Append(split->line, split->owner);
  }
  return list;
}

}  // namespace quarnel
