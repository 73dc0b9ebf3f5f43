// The shuffle of a map's planet list: random first words, the text order, numbers from 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mapgen/parallel.h"
#include "mapgen/random.h"
#include "report/planet_list.h"
#include "text/packed_lines.h"
#include "text/text.h"

namespace quarnel {

// The line with its first word replaced by the decimal text of value; the other words, the
// owner tag included, stay.
std::string SetFirstWordInt(std::string_view line, std::int32_t value);

// The line becomes SetFirstWordInt(line, value). A line that begins with its first word and
// does not end in a space has the word's bytes replaced where they are, in its own memory
// when it has room (else in a new string of just its size); any other line is rebuilt.
void SetFirstWordIntInPlace(std::string& line, std::int32_t value);

// The room a line made for the shuffle keeps beyond its bytes, so that its first word (its
// number in the cluster, one digit at least) can become a key of up to nine digits in place.
inline constexpr std::size_t kRoomForKey = 8;

// Gives each line, first to last, the first word RandomInt(random, 1, 999999999): one draw
// per line, in list order. `threads` (at least 1) rewrite the lines; the draws stay in order.
void SetRandomKeys(RandomSource& random, TextLines& lines, unsigned threads = 1);

// Gives the line at 0-based position i the first word i + 1, on `threads` threads.
void RenumberLines(TextLines& lines, unsigned threads = 1);

// True when a comes before b in text order: letters A-Z read as a-z, then bytes compared as
// unsigned from the first; a line that begins the other comes first.
bool TextOrderLess(std::string_view a, std::string_view b);

// Sorts the lines into ascending text order (stable for lines that compare equal), on
// `threads` threads; every thread count gives the same order.
void SortLinesInTextOrder(TextLines& lines, unsigned threads = 1);

// The three steps above in a form that writes each line once: SetRandomKeys, then
// SortLinesInTextOrder, then RenumberLines give the lines that these three give one after
// another, from the same draws, for lines that each begin with their first word and do not
// end in a space (as every planet line of the generator does).

// The keys of SetRandomKeys: one draw RandomInt(random, 1, 999999999) per line, in order.
std::vector<std::int32_t> DrawKeys(RandomSource& random, std::size_t lines);

// The positions of the lines (of `parts`, taken one after another) in the order
// SortLinesInTextOrder puts them once each line's first word is replaced by its key: by the
// keys' text, lines of equal keys by the text after their first words, then by position.
// The keys are not written into the lines.
std::vector<std::uint32_t> KeyedOrder(std::span<const PackedLines> parts,
                                      std::span<const std::int32_t> keys, WorkerPool& pool);

// The tagged planet lines of `parts` (taken one after another) put in `order` (a
// permutation of their positions), the line now at 0-based position i given the first word
// i + 1 (SetFirstWordInt) and split at its owner tag (SplitOwnerTag). Each part is emptied
// once its lines are copied, so that the parts and the list made take hardly more memory
// together than one of them. Throws std::invalid_argument for a line that has no owner tag.
PlanetList PutInOrderNumbered(std::span<PackedLines> parts, std::span<const std::uint32_t> order,
                              WorkerPool& pool);

}  // namespace quarnel
