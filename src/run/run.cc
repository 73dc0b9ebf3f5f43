#include "run/run.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "files/files.h"
#include "mapgen/cluster.h"
#include "mapgen/parallel.h"
#include "mapgen/random.h"
#include "mapgen/shuffle.h"
#include "report/lines.h"
#include "report/report.h"
#include "settings/settings.h"
#include "text/cp1251.h"

namespace quarnel {
namespace {

// The report's lines besides the planets: header, status of players, block heads; and more
// than their bytes, the game name aside.
constexpr std::size_t kReportFrameLines = 6 + 3 + kRaces + 4 * (kRaces + 1);
constexpr std::size_t kReportFrameBytes = 4096;

// Long loops over lines look at the cancel flag every this many lines.
constexpr std::size_t kLinesBetweenCancelChecks = 4096;

bool Cancelled(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::int32_t Saturate(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

template <typename Call>
void CallIfSet(const Call& call) {
  if (call) call();
}

// The planets of one piece of WriteUninhabited: few enough that the lines the pieces hold
// before they join the report stay small beside it.
constexpr std::size_t kLinesPerPiece = 2048;
// More than the bytes of a Brief line of a planet the generator makes (about 50): the room a
// piece's list is given once, so that it never grows on the way.
constexpr std::size_t kRoomPerBriefLine = 96;

// The lists the pieces of WriteUninhabited write their lines into, kept for the next pieces
// once their lines are in the report.
class SpareLists {
 public:
  std::unique_ptr<PackedLines> Take() {
    std::lock_guard lock(mutex_);
    if (spare_.empty()) {
      auto lines = std::make_unique<PackedLines>();
      lines->reserve(kLinesPerPiece, kLinesPerPiece * kRoomPerBriefLine);
      return lines;
    }
    std::unique_ptr<PackedLines> lines = std::move(spare_.back());
    spare_.pop_back();
    return lines;
  }
  void Give(std::unique_ptr<PackedLines> lines) {
    lines->clear();
    std::lock_guard lock(mutex_);
    spare_.push_back(std::move(lines));
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<PackedLines>> spare_;
};

// The pieces of WriteUninhabited written at one time, per thread of the pool, at most.
constexpr std::size_t kPiecesAheadPerThread = 2;

// The lines of the uninhabited planets' block after its head, appended to the report: the
// planet list in pieces of kLinesPerPiece planets shared by the threads, each piece's lines
// written into a list of its own, which joins the report in piece order. A thread done with a
// piece leaves its list and takes the next piece; the lists are appended one after the other
// by one thread at a time, as soon as the pieces before them are in, so that no thread waits
// for a slower one unless the lists waiting grow to kPiecesAheadPerThread per thread. After
// each piece joins, the lines up to the report's end are told final (steps.linesFinal: one
// call at a time, in order); the block's head, which begins at `head`, only once a line
// follows it.
void WriteUninhabited(const PlanetList& planets, WorkerPool& pool, const ReportSteps& steps,
                      std::size_t head, PackedLines& report) {
  const std::atomic<bool>* cancel = steps.cancel;
  const std::size_t headEnd = report.size();
  const std::size_t pieces = (planets.size() + kLinesPerPiece - 1) / kLinesPerPiece;
  const std::size_t ahead = kPiecesAheadPerThread * pool.threads();
  SpareLists spare;
  // Guarded by mutex: the lists of the pieces written and not yet joined, the piece that
  // joins next, whether a thread is joining pieces, whether a piece failed.
  std::mutex mutex;
  std::condition_variable joined;
  std::vector<std::unique_ptr<PackedLines>> written(pieces);
  std::vector<char> ready(pieces, 0);
  std::size_t turn = 0;
  bool joining = false, failed = false;
  // Joins the pieces that are ready in turn; rethrows what an append threw once it is done.
  const auto join = [&](std::unique_lock<std::mutex>& lock) {
    joining = true;
    std::exception_ptr failure;
    while (turn < pieces && ready[turn]) {
      std::unique_ptr<PackedLines> lines = std::move(written[turn]);
      const bool append = !failed && !Cancelled(cancel);
      lock.unlock();
      if (append) {
        try {
          report.Append(*lines);
          if (steps.linesFinal) steps.linesFinal(report, report.size() > headEnd ? report.size() : head);
        } catch (...) {
          failure = std::current_exception();
        }
      }
      spare.Give(std::move(lines));
      lock.lock();
      failed = failed || failure;
      ++turn;
      joined.notify_all();
    }
    joining = false;
    if (failure) std::rethrow_exception(failure);
  };
  pool.Run(pieces, [&](std::size_t piece) {
    {
      std::unique_lock lock(mutex);
      joined.wait(lock, [&] { return piece < turn + ahead; });
    }
    std::unique_ptr<PackedLines> lines = spare.Take();
    std::exception_ptr failure;
    try {
      const std::size_t begin = piece * kLinesPerPiece;
      if (!Cancelled(cancel)) {
        AppendOwnedLines(*lines, planets, begin, std::min(planets.size(), begin + kLinesPerPiece),
                         PlanetList::kUninhabitedPlanet, PlanetLineKind::Brief, cancel);
      }
    } catch (...) {
      failure = std::current_exception();
    }
    std::unique_lock lock(mutex);
    failed = failed || failure;
    written[piece] = std::move(lines);
    ready[piece] = 1;
    if (!joining) join(lock);
    if (failure) std::rethrow_exception(failure);
  });
}

}  // namespace

std::optional<std::uint64_t> ParseSeed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

Settings SettingsFromFields(const RunFields& fields) {
  Settings s;
  for (const SettingsField& field : kSettingsFields) {
    const std::string& text = fields[field.id];
    switch (field.form) {
      case ValueForm::kText:
        s.*field.text = TrimSpaces(text);
        if ((s.*field.text).empty()) s.*field.text = kBlankGameName;
        break;
      case ValueForm::kSize:
        s.*field.whole = WholeInt32(TextToReal(text, field.defaultNumber))
                             .value_or(static_cast<std::int32_t>(field.defaultNumber));
        break;
      case ValueForm::kReal:
        s.*field.real = TextToReal(text, field.defaultNumber);
        break;
      case ValueForm::kCount:
        s.*field.whole = ParseInt32(text).value_or(0);
        break;
    }
  }
  return s;
}

namespace {

std::string RefusalText(Refusal refusal, std::int64_t planned) {
  if (refusal == Refusal::kBadSeed) {
    return "The seed must be a whole number from 0 to 18446744073709551615";
  }
  return "Too many planets: " + std::to_string(planned) + " (at most " +
         std::to_string(kMaxPlanets) + ")";
}

}  // namespace

RunError::RunError(Refusal refusal, std::int64_t planned)
    : Error(RefusalText(refusal, planned)), refusal_(refusal), planned_(planned) {}

void RefuseOverPlanetLimit(const Settings& settings) {
  const std::int64_t planned = PlannedPlanets(settings);
  if (planned > kMaxPlanets) throw RunError(Refusal::kTooManyPlanets, planned);
}

namespace {

// The twelve player lines, the same for every race but its name, with the step after each;
// false when the assembly was stopped.
bool WritePlayerLines(const Settings& s, const ReportSteps& steps, TextLines& players) {
  players.clear();
  PlayerFields player;
  player.drive = player.weapons = player.shields = player.cargo = 1;
  player.population = s.CountHW * HomeWorldPopulation + s.CountDW * DaughterWorldPopulation;
  player.industry = s.CountHW * HomeWorldIndustry + s.CountDW * DaughterWorldIndustry;
  player.planets = Saturate(std::int64_t{s.CountHW} + s.CountDW);
  player.m = 0;
  for (int race = 1; race <= kRaces; ++race) {
    if (Cancelled(steps.cancel)) return false;
    player.name = player.t = RaceName(race);
    players.push_back(FormatPlayerLine(player));
    CallIfSet(steps.afterStep);
  }
  return true;
}

// The owner blocks: the races' blocks from the positions of their planets, then the block of
// the uninhabited planets (nearly all of them at large sizes), its lines written on the
// threads. Leaves the blocks incomplete when the assembly is stopped.
void WriteOwnerBlocks(const GeneratedMap& map, const ReportSteps& steps, PackedLines& report) {
  const auto stop = [&] { return Cancelled(steps.cancel); };
  const std::array<std::vector<std::size_t>, kRaces> races = PositionsOfRaces(map.planets);
  for (int race = 1; race <= kRaces; ++race) {
    if (stop()) return;
    CallIfSet(steps.afterSelection);
    AppendOwnerBlock(report, map.planets, races[static_cast<std::size_t>(race - 1)], RaceName(race),
                     PlanetLineKind::Full, steps.cancel);
    if (steps.linesFinal && !stop()) steps.linesFinal(report, report.size());
    CallIfSet(steps.afterStep);
  }
  if (stop()) return;
  CallIfSet(steps.afterSelection);
  const std::size_t head = report.size();
  AppendOwnerHead(report, kUninhabited, PlanetLineKind::Brief);
  const std::size_t lines = report.size();
  std::optional<WorkerPool> ownPool;
  WorkerPool& pool = steps.pool != nullptr ? *steps.pool : ownPool.emplace(ThreadsFor(steps.threads));
  WriteUninhabited(map.planets, pool, steps, head, report);
  if (stop()) return;
  // No uninhabited planet, no block: the head goes again.
  if (report.size() == lines) report.Truncate(head);
  if (steps.linesFinal) steps.linesFinal(report, report.size());
  CallIfSet(steps.afterStep);
}

}  // namespace

PackedLines AssembleReport(const Settings& s, const GeneratedMap& map, const ReportSteps& steps) {
  PackedLines report;
  TextLines ownPlayers;
  TextLines& players = steps.players != nullptr ? *steps.players : ownPlayers;
  const auto stop = [&] { return Cancelled(steps.cancel); };
  // The header and the status of players are written as lines of their own, then packed.
  TextLines lines;
  const auto pack = [&report, &lines] {
    for (const std::string& line : lines) report.push_back(line);
    lines.clear();
  };

  if (stop()) return report;

  // Room for the whole report at once, so that it never moves while it grows: a planet's
  // line in its block is no longer than in the planet list, and the frame is short.
  const std::size_t bytes = kReportFrameBytes + s.NameGame.size() + map.planets.bytes().size();
  report.reserve(map.planets.size() + kReportFrameLines, bytes);

  // The header.
  WriteReportHeader(lines, s.NameGame, 0, "", s.SizeMap,
                    static_cast<std::int32_t>(map.planets.size()), kRaces);
  pack();
  CallIfSet(steps.afterStep);

  if (!WritePlayerLines(s, steps, players)) return report;

  // The status of players.
  if (stop()) return report;
  SortLinesInTextOrder(players);
  WritePlayersStatus(lines, players);
  pack();
  if (steps.linesFinal) steps.linesFinal(report, report.size());
  CallIfSet(steps.afterStep);

  WriteOwnerBlocks(map, steps, report);
  return report;
}

std::string ReportPath(const std::string& reportFolder, std::string_view gameName) {
  return reportFolder + Cp1251ToUtf8(SafeFileName(gameName)) + ".rep";
}

namespace {

template <typename Lines>
bool SaveLines(const std::string& path, const Lines& report, FileSystem& files,
               const std::atomic<bool>* cancel) {
  return ReplaceFile(
      path,
      [&](FileSink& sink) {
        for (std::size_t i = 0; i < report.size(); ++i) {
          if (i % kLinesBetweenCancelChecks == 0 && Cancelled(cancel)) {
            sink.Abandon();
            return;
          }
          sink.Write(report[i]);
          sink.Write("\r\n");
        }
      },
      files);
}

}  // namespace

bool SaveReport(const std::string& path, const PackedLines& report, FileSystem& files,
                const std::atomic<bool>* cancel) {
  return SaveLines(path, report, files, cancel);
}

bool SaveReport(const std::string& path, const TextLines& report, FileSystem& files,
                const std::atomic<bool>* cancel) {
  return SaveLines(path, report, files, cancel);
}

}  // namespace quarnel
