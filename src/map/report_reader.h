// Reading a map back from a report file: the header's map size, the race blocks of Full
// planet lines and the uninhabited block of Brief lines.
#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "files/files.h"
#include "map/map.h"

namespace quarnel {

// The map of a report's bytes (Windows-1251; lines end in CR LF, LF or CR, the last one may
// end without any). Reading never fails:
// - The first line whose first word is "Size:" gives the map size (its second word) and,
//   when its fourth word is "Planets:" followed by an integer, declaredPlanets.
// - A line of two words "<owner> Planets" opens that owner's block; the block's column header
//   ("# X Y N S P I R P $ M C L" or "# X Y N S R $ M") sets the columns its lines are read
//   by (Full for a race, Brief for "Uninhabited" until a header says otherwise). The block
//   ends at the first empty line after its header or first planet line, or at the next
//   block's title.
// - In a block, a line is a planet when it has exactly the columns of the block's kind, an
//   integer number and numbers for X, Y, size and resources. Any other line there — or any
//   line of a block whose owner is not Race001 … Race012 or "Uninhabited" — is skipped and
//   counted in skippedLines. Lines outside the blocks (the title, the status of players,
//   anything else) are passed over without being counted.
// A planet keeps its line as the file has it, trimmed of spaces at both ends. The map's text
// is the report's bytes.
Map ParseReport(std::string_view bytes);

// ParseReport of bytes it takes over (no copy of a large report), read in pieces of about a
// megabyte on a few threads. Throws Cancelled when `stop` asks it to stop.
Map ParseReportText(std::string bytes, std::stop_token stop = {});

// ParseReportText with the report cut into pieces of about pieceBytes bytes (at least one):
// the map is the same for any size of piece.
Map ParseReportTextInPieces(std::string bytes, std::size_t pieceBytes, std::stop_token stop = {});

// ParseReportText line after line on the calling thread: the reference for the reading in
// pieces.
Map ParseReportTextPlain(std::string bytes, std::stop_token stop = {});

// Throws Error "no planet lines in <path>" when the map has no planet: an empty file, one of
// another kind, a report whose planet lines could not be read.
void RefuseMapWithoutPlanets(const Map& map, const std::string& path);

// The largest report file read: well above the largest report a run writes (a million
// planets, about 100 MB when all of them are worlds), far below what would exhaust memory.
inline constexpr std::uint64_t kMaxReportBytes = std::uint64_t{256} << 20;

// The map of the report file at path (UTF-8), read through `files` (regular files only,
// without waiting on a FIFO or a device, at most `limit` bytes). Throws FileError
// kCannotRead when the file cannot be read: missing, a folder, no regular file, too large,
// unreadable (the reason says which); Error "no planet lines in <path>" when it holds no
// planet (RefuseMapWithoutPlanets); Error "not enough memory to read <path>" when its map
// does not fit in memory; Cancelled when `stop` asks it to stop.
Map ReadReportFile(const std::string& path, FileSystem& files,
                   std::uint64_t limit = kMaxReportBytes, std::stop_token stop = {});

}  // namespace quarnel
