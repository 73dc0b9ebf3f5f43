#include "report/lines.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <span>

#include "text/text.h"

namespace quarnel {
namespace {

constexpr int kPlanetWords = kPlanetLineWords;
constexpr int kPlayerWords = 9;  // votes and T are not read back

void AppendInt(std::string* line, std::int32_t value) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  line->append(buffer, result.ptr);
}

void AppendReals(std::string* line, std::initializer_list<double> values) {
  for (double value : values) {
    line->push_back(' ');
    line->append(RealToText(value, 2));
  }
}

void AppendText(std::string* line, std::string_view text) {
  line->push_back(' ');
  line->append(TrimSpaces(text));
}

// Word i (from 0) of a split line read as a real or integer; 0 when missing or not a number.
double RealAt(const std::string_view* words, int count, int i) {
  return i < count ? TextToReal(words[i], 0.0) : 0.0;
}

std::int32_t IntAt(const std::string_view* words, int count, int i) {
  return i < count ? ParseInt32(words[i]).value_or(0) : 0;
}

std::string TextAt(const std::string_view* words, int count, int i) {
  return i < count ? std::string(words[i]) : std::string();
}

}  // namespace

std::string FormatPlanetLine(PlanetLineKind kind, const PlanetFields& planet) {
  // Built in a reused buffer and returned as a copy of just its length: a map keeps a
  // million of these lines, so room to spare in each would add up.
  thread_local std::string line;
  line.clear();
  AppendInt(&line, planet.number);
  AppendReals(&line, {planet.x, planet.y});
  AppendText(&line, planet.name);
  if (kind == PlanetLineKind::Full) {
    AppendReals(&line, {planet.size, planet.population, planet.industry, planet.resources});
    AppendText(&line, planet.production);
    AppendReals(&line, {planet.capital, planet.materials, planet.colonists, planet.l});
  } else {
    AppendReals(&line, {planet.size, planet.resources, planet.capital, planet.materials});
  }
  return line;
}

bool ParsePlanetLine(std::string_view line, PlanetFields* out) {
  *out = PlanetFields{};
  std::string_view w[kPlanetWords];
  const int n = SplitWords(Blanks(), line, w, kPlanetWords);
  if (n == 0) return false;
  out->number = IntAt(w, n, 0);
  out->x = RealAt(w, n, 1);
  out->y = RealAt(w, n, 2);
  out->name = TextAt(w, n, 3);
  out->size = RealAt(w, n, 4);
  out->population = RealAt(w, n, 5);
  out->industry = RealAt(w, n, 6);
  out->resources = RealAt(w, n, 7);
  out->production = TextAt(w, n, 8);
  out->capital = RealAt(w, n, 9);
  out->materials = RealAt(w, n, 10);
  out->colonists = RealAt(w, n, 11);
  out->l = RealAt(w, n, 12);
  return !out->name.empty();
}

// The words are runs of bytes other than space and tab, as SplitWords(Blanks()) gives them,
// found in one plain pass.
int SplitPlanetWords(std::string_view line, std::string_view* words) {
  constexpr int max_words = kPlanetLineWords;
  int count = 0;
  const char* p = line.data();
  const char* const end = p + line.size();
  while (count < max_words) {
    while (p != end && (*p == ' ' || *p == '\t')) ++p;
    if (p == end) break;
    const char* const start = p;
    while (p != end && *p != ' ' && *p != '\t') ++p;
    words[count++] = std::string_view(start, static_cast<std::size_t>(p - start));
  }
  return count;
}

namespace {

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// Whether ParseInt32 then the decimal text give the word back: an optional '-' and digits
// without a leading zero ("0" itself, not "-0"), within 32 bits.
bool IsIntAsWritten(std::string_view word) {
  const bool negative = !word.empty() && word.front() == '-';
  const std::string_view digits = negative ? word.substr(1) : word;
  if (digits.empty() || digits.size() > 10) return false;
  for (char c : digits) {
    if (!IsDigitChar(c)) return false;
  }
  if (digits.front() == '0') return digits.size() == 1 && !negative;
  return digits.size() < 10 || ParseInt32(word).has_value();
}

// Whether TextToReal then RealToText(2) give the word back: an optional '-', digits without a
// leading zero (or a single "0"), '.', two digits, fifteen digits at most (a double holds
// every decimal of fifteen digits closely enough to write it back). "-0.00" is written so
// too, for a negative zero or a value that rounds to it.
bool IsRealAsWritten(std::string_view word) {
  if (!word.empty() && word.front() == '-') word.remove_prefix(1);
  const std::size_t n = word.size();
  if (n < 4 || n > 16 || word[n - 3] != '.') return false;
  if (!IsDigitChar(word[n - 2]) || !IsDigitChar(word[n - 1])) return false;
  const std::string_view whole = word.substr(0, n - 3);
  for (char c : whole) {
    if (!IsDigitChar(c)) return false;
  }
  return whole.size() == 1 || whole.front() != '0';
}

// The words of a Full line (from 0) that each kind writes, and which of them are reals; the
// number is an integer, the name and the production are texts.
constexpr int kFullWords[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
constexpr int kBriefWords[] = {0, 1, 2, 3, 4, 7, 9, 10};
constexpr bool kRealWord[kPlanetWords] = {false, true,  true, false, true, true, true,
                                          true,  false, true, true,  true, true};

}  // namespace

bool PlanetWordsAsWritten(const std::string_view* words, int count) {
  bool asWritten = count == kPlanetWords && IsIntAsWritten(words[0]);
  for (int i = 1; asWritten && i < kPlanetWords; ++i) {
    asWritten = !kRealWord[i] || IsRealAsWritten(words[i]);
  }
  return asWritten;
}

std::span<const int> PlanetWordsOf(PlanetLineKind kind) {
  return kind == PlanetLineKind::Full ? std::span<const int>(kFullWords)
                                      : std::span<const int>(kBriefWords);
}

bool AppendPlanetLineAs(PlanetLineKind kind, std::string_view line, std::string* out) {
  std::string_view w[kPlanetWords];
  const int n = SplitPlanetWords(line, w);
  if (n < 4) return false;  // no name: not valid, whatever the kind
  if (!PlanetWordsAsWritten(w, n)) {
    PlanetFields fields;
    ParsePlanetLine(line, &fields);
    out->append(FormatPlanetLine(kind, fields));
    return true;
  }
  const std::span<const int> kept = PlanetWordsOf(kind);
  std::size_t size = kept.size() - 1;
  for (int i : kept) size += w[i].size();
  const std::size_t at = out->size();
  out->resize(at + size);
  char* to = out->data() + at;
  for (int i : kept) {
    if (to != out->data() + at) *to++ = ' ';
    to = std::copy(w[i].begin(), w[i].end(), to);
  }
  return true;
}

std::int32_t ParsePlanetPosition(std::string_view line, double* x, double* y) {
  std::string_view w[3];
  const int n = SplitWords(Blanks(), line, w, 3);
  *x = RealAt(w, n, 1);
  *y = RealAt(w, n, 2);
  return IntAt(w, n, 0);
}

std::string PlanetColumnsHeader(PlanetLineKind kind) {
  return kind == PlanetLineKind::Full ? "# X Y N S P I R P $ M C L" : "# X Y N S R $ M";
}

std::string FormatPlayerLine(const PlayerFields& player) {
  std::string line;
  line.reserve(128);
  line.append(TrimSpaces(player.name));
  AppendReals(&line, {player.drive, player.weapons, player.shields, player.cargo, player.population,
                      player.industry});
  line.push_back(' ');
  AppendInt(&line, player.planets);
  const double votes = player.population * 0.001;
  AppendReals(&line, {player.m, votes});
  AppendText(&line, player.t);
  return line;
}

bool ParsePlayerLine(std::string_view line, PlayerFields* out) {
  *out = PlayerFields{};
  std::string_view w[kPlayerWords];
  const int n = SplitWords(Blanks(), line, w, kPlayerWords);
  if (n == 0) return false;
  out->name = TextAt(w, n, 0);
  out->drive = RealAt(w, n, 1);
  out->weapons = RealAt(w, n, 2);
  out->shields = RealAt(w, n, 3);
  out->cargo = RealAt(w, n, 4);
  out->population = RealAt(w, n, 5);
  out->industry = RealAt(w, n, 6);
  out->planets = IntAt(w, n, 7);
  out->m = RealAt(w, n, 8);
  return !out->name.empty() && out->drive >= 1.0 && out->weapons >= 1.0 && out->shields >= 1.0 &&
         out->cargo >= 1.0;
}

std::string PlayerColumnsHeader() { return "N D W S C P I # M V T"; }

std::string RaceName(int race) { return "Race" + IntToPadded(race, 3, '0'); }

std::string OwnerTag(std::string_view owner) {
  std::string tag;
  tag.reserve(owner.size() + 4);
  tag.append("<\\").append(owner).append("\\>");
  return tag;
}

}  // namespace quarnel
