// A map's planet list: each planet's line with its owner, the lines' bytes in one buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace quarnel {

// The planets of a map in their order: for each its planet line (the Full line, without an
// owner tag) and its owner, a race 1 .. kRaces or kUninhabitedPlanet. A million planets take
// one buffer of their bytes, an end offset and an owner byte each, instead of a string each.
class PlanetList {
 public:
  // The owner of an uninhabited planet.
  static constexpr int kUninhabitedPlanet = 0;

  PlanetList() = default;
  PlanetList(const PlanetList& other);
  PlanetList& operator=(const PlanetList& other);
  PlanetList(PlanetList&&) noexcept = default;
  PlanetList& operator=(PlanetList&&) noexcept = default;

  std::size_t size() const { return owners_.size(); }
  bool empty() const { return owners_.empty(); }

  // Planet i's line (a view into the list, valid until the list changes).
  std::string_view Line(std::size_t i) const {
    const std::size_t begin = LineBegin(i);
    return {bytes_.get() + begin, ends_[i] - begin};
  }
  // Where planet i's line begins in bytes().
  std::size_t LineBegin(std::size_t i) const { return i == 0 ? 0 : ends_[i - 1]; }
  // Planet i's owner: a race 1 .. kRaces or kUninhabitedPlanet.
  int Owner(std::size_t i) const { return owners_[i]; }
  // Planet i's line + " " + its owner's OwnerTag, as a run's tagged planet line reads.
  std::string Tagged(std::size_t i) const;
  // Every Tagged line, in order.
  TextLines TaggedLines() const;
  // All lines one after another, without anything between them.
  std::string_view bytes() const { return {bytes_.get(), size_}; }

  // Appends a planet. Throws std::invalid_argument for an owner that is neither a race nor
  // kUninhabitedPlanet, std::length_error once the bytes would pass 4 GiB.
  void Append(std::string_view line, int owner);

  // A list of ends.size() planets, planet i ending at ends[i] (ascending) with owner
  // owners[i], whose bytes (ends.back() of them) the caller writes through MutableBytes()
  // before anything reads a line; nothing is written on the way, so the memory of the bytes
  // is taken as they are written. The sizes must agree; ends of at most 4 GiB.
  static PlanetList ForOverwrite(std::vector<std::uint32_t> ends, std::vector<std::uint8_t> owners);
  char* MutableBytes() { return bytes_.get(); }

  friend bool operator==(const PlanetList& a, const PlanetList& b) {
    return a.ends_ == b.ends_ && a.owners_ == b.owners_ && a.bytes() == b.bytes();
  }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0, capacity_ = 0;
  std::vector<std::uint32_t> ends_;  // where each line ends in bytes_
  std::vector<std::uint8_t> owners_;
};

// "Race001" … "Race012" for owners 1 .. kRaces, kUninhabited for
// PlanetList::kUninhabitedPlanet. Other numbers give an empty text.
std::string OwnerName(int owner);

// The owner of a name: OwnerName's inverse ("Race001" … "Race012", kUninhabited); nullopt
// for any other text.
std::optional<int> OwnerOfName(std::string_view name);

// A tagged planet line (a planet line + " " + OwnerTag(owner)) split at its tag: the line
// before the blank and the owner's number. nullopt when the line does not end in the tag of
// a race or of kUninhabited after a blank.
struct SplitLine {
  std::string_view line;
  int owner;
};
std::optional<SplitLine> SplitOwnerTag(std::string_view tagged);

// The planet list of tagged planet lines (SplitOwnerTag of each); throws
// std::invalid_argument naming a line that has no such tag.
PlanetList PlanetListOfTagged(const TextLines& tagged);

}  // namespace quarnel
