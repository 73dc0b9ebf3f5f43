// Fuzzes the planet and player lines: the readers on arbitrary bytes against a plain word
// model, and Format -> Parse -> Format on values drawn by the fuzzer.
#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_model.h"
#include "report/lines.h"
#include "text/text.h"

namespace {

using namespace quarnel;

// Compares the stored bytes rather than the values, so 0.0 and -0.0 differ while a NaN matches a
// NaN of the same bits. Plain == would decide both cases the other way.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A word read as a real field: the value strtod reads from a valid number, else 0.
double RealField(const std::vector<std::string>& words, std::size_t i) {
  // The grammar is tested before the conversion because strtod alone accepts a numeric prefix and
  // would read 12 from "12abc".
  if (i >= words.size() || !fuzz::IsRealText(words[i])) return 0.0;
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE could
  // otherwise be taken for this call's.
  errno = 0;
  const double value = std::strtod(words[i].c_str(), nullptr);
  // ERANGE can also report a value too close to zero. Testing for infinity as well rejects only
  // overflow and keeps the tiny result as strtod gives it.
  if (errno == ERANGE && std::isinf(value)) return 0.0;
  return value;
}

// A missing word and a word that is no integer both read as 0.
std::int32_t IntField(const std::vector<std::string>& words, std::size_t i) {
  return i < words.size() ? fuzz::IntOf(words[i]).value_or(0) : 0;
}

std::string TextField(const std::vector<std::string>& words, std::size_t i) {
  return i < words.size() ? words[i] : std::string();
}

// Splits the line into words once and demands that each reader agree with the word at its column,
// so a shifted column or a wrong default shows up on any input, valid or not.
void CheckReaders(const std::string& line) {
  const std::vector<std::string> w = fuzz::Words(Blanks(), line);
  PlanetFields p;
  const bool valid = ParsePlanetLine(line, &p);
  // Validity rests on the number of words alone: four words make a valid line even when none is a
  // number, and the fields are checked below in either case.
  FUZZ_CHECK(valid == (w.size() >= 4), "line", line);
  FUZZ_CHECK(p.number == IntField(w, 0), "line", line);
  const double reals[] = {p.x,         p.y,       p.size,      p.population, p.industry,
                          p.resources, p.capital, p.materials, p.colonists,  p.l};
  // Zero-based word indexes, matched by position with reals above, so the two lists must change
  // together. Indexes 3 and 8 are left out because they are text and are compared separately.
  const std::size_t real_words[] = {1, 2, 4, 5, 6, 7, 9, 10, 11, 12};
  for (std::size_t k = 0; k < std::size(reals); ++k) {
    FUZZ_CHECK(SameBits(reals[k], RealField(w, real_words[k])), "line", line, "word",
               TextField(w, real_words[k]));
  }
  FUZZ_CHECK(p.name == TextField(w, 3) && p.production == TextField(w, 8), "line", line);

  // Starting at -1 exposes an output the reader leaves unwritten, since a missing coordinate has
  // to come back as 0.
  double x = -1, y = -1;
  const std::int32_t number = ParsePlanetPosition(line, &x, &y);
  FUZZ_CHECK(number == p.number && SameBits(x, p.x) && SameBits(y, p.y), "line", line);

  // Thirteen words fill indexes 0 to 12. On a shorter line the tag itself would land in a column
  // that is read.
  if (w.size() >= 13) {  // an owner tag behind the last field read changes nothing
    PlanetFields tagged;
    FUZZ_CHECK(ParsePlanetLine(line + " " + OwnerTag("Race001"), &tagged) == valid, "line", line);
    FUZZ_CHECK(
        FormatPlanetLine(PlanetLineKind::Full, tagged) == FormatPlanetLine(PlanetLineKind::Full, p),
        "line", line);
  }

  PlayerFields player;
  const bool player_valid = ParsePlayerLine(line, &player);
  FUZZ_CHECK(player.name == TextField(w, 0) && player.planets == IntField(w, 7), "line", line);
  FUZZ_CHECK(SameBits(player.population, RealField(w, 5)) && SameBits(player.m, RealField(w, 8)),
             "line", line);
  // A missing word reads as 0 and fails the limit, so "N 1 1 1 1" is a shortest valid line and "N
  // 1 1 1 0.5" is invalid.
  const bool expected_valid = !w.empty() && RealField(w, 1) >= 1.0 && RealField(w, 2) >= 1.0 &&
                              RealField(w, 3) >= 1.0 && RealField(w, 4) >= 1.0;
  FUZZ_CHECK(player_valid == expected_valid, "line", line);
}

double DrawReal(FuzzedDataProvider& in) {
  double value = 0;
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      // Whole hundredths, for instance 12345 giving 123.45, within a million either side of zero.
      value = in.ConsumeIntegralInRange<std::int64_t>(-100'000'000, 100'000'000) / 100.0;
      break;
    case 1:
      value = in.ConsumeFloatingPointInRange<double>(-2000.0, 2000.0);
      break;
    case 2:
      value = in.ConsumeFloatingPoint<double>();
      break;
    default: {
      // Raw bits also reach NaN and the infinities, which the return below turns into 0.
      const std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
      std::memcpy(&value, &bits, sizeof value);
    }
  }
  return std::isfinite(value) ? value : 0.0;
}

// A non-empty word without blanks, sometimes with spaces around it (which are trimmed).
std::string DrawWord(FuzzedDataProvider& in) {
  std::string word;
  for (char c : in.ConsumeRandomLengthString(24)) {
    // A blank left inside the word would split it in two and shift every later column.
    if (c != ' ' && c != '\t') word.push_back(c);
  }
  // An empty word would vanish from the line and break the word counts checked by CheckRoundTrips.
  if (word.empty()) word = "N";
  if (in.ConsumeBool()) word = " " + word + "  ";
  return word;
}

void CheckRoundTrips(FuzzedDataProvider& in) {
  PlanetFields v;
  // The order of the draws fixes which input bytes feed which field, so reordering them changes
  // what a saved input reproduces.
  v.number = in.ConsumeIntegral<std::int32_t>();
  v.x = DrawReal(in);
  v.y = DrawReal(in);
  v.name = DrawWord(in);
  v.size = DrawReal(in);
  v.population = DrawReal(in);
  v.industry = DrawReal(in);
  v.resources = DrawReal(in);
  v.production = DrawWord(in);
  v.capital = DrawReal(in);
  v.materials = DrawReal(in);
  v.colonists = DrawReal(in);
  v.l = DrawReal(in);

  const std::string full = FormatPlanetLine(PlanetLineKind::Full, v);
  FUZZ_CHECK(fuzz::Words(Blanks(), full).size() == 13, "line", full);
  PlanetFields read;
  FUZZ_CHECK(ParsePlanetLine(full, &read), "line", full);
  const std::string again = FormatPlanetLine(PlanetLineKind::Full, read);
  // The texts are compared, not the drawn numbers, because writing rounds them. What has been
  // written once must read and write back unchanged.
  FUZZ_CHECK(again == full, "line", full, "again", again);
  FUZZ_CHECK(read.name == fuzz::Trim(v.name) && read.production == fuzz::Trim(v.production), "line",
             full);
  PlanetFields tagged;
  FUZZ_CHECK(ParsePlanetLine(full + " " + OwnerTag(fuzz::Trim(v.name)), &tagged), "line", full);
  FUZZ_CHECK(FormatPlanetLine(PlanetLineKind::Full, tagged) == full, "line", full);
  // The uninhabited block rewrites a Full line as Brief: the same as writing Brief at once.
  const std::string brief = FormatPlanetLine(PlanetLineKind::Brief, read);
  // One side starts from values already rounded by the Full line, the other from the drawn ones,
  // so rounding twice must give the same text as rounding once.
  FUZZ_CHECK(brief == FormatPlanetLine(PlanetLineKind::Brief, v), "line", full, "brief", brief);
  FUZZ_CHECK(fuzz::Words(Blanks(), brief).size() == 8, "brief", brief);

  PlayerFields player;
  player.name = DrawWord(in);
  player.drive = DrawReal(in);
  player.weapons = DrawReal(in);
  player.shields = DrawReal(in);
  player.cargo = DrawReal(in);
  player.population = DrawReal(in);
  player.industry = DrawReal(in);
  player.planets = in.ConsumeIntegral<std::int32_t>();
  player.m = DrawReal(in);
  player.t = DrawWord(in);
  const std::string line = FormatPlayerLine(player);
  const std::vector<std::string> words = fuzz::Words(Blanks(), line);
  FUZZ_CHECK(words.size() == 11, "line", line);
  PlayerFields back;
  const bool valid = ParsePlayerLine(line, &back);
  // Drawn values may be below 1, so the line need not be valid. The test uses the values read
  // back, since rounding may have carried one across the limit.
  FUZZ_CHECK(valid == (back.drive >= 1.0 && back.weapons >= 1.0 && back.shields >= 1.0 &&
                       back.cargo >= 1.0),
             "line", line);
  // The last column is taken from the drawn player, so its comparison below shows only that
  // writing it is repeatable.
  back.t = player.t;
  // Every column but the votes, which follow the population before rounding, reads back.
  const std::vector<std::string> again_words = fuzz::Words(Blanks(), FormatPlayerLine(back));
  for (std::size_t k : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10}) {
    FUZZ_CHECK(again_words[k] == words[k], "line", line, "word", again_words[k]);
  }
}

}  // namespace

// The same bytes serve twice: first whole, as one line for the readers, then as the source of the
// drawn values.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckReaders(std::string(reinterpret_cast<const char*>(data), size));
  FuzzedDataProvider in(data, size);
  CheckRoundTrips(in);
  return 0;
}
