#include "cli/cli.h"

#include <cerrno>
#include <exception>
#include <limits>
#include <istream>
#include <optional>
#include <variant>

#include "analysis/analysis.h"
#include "cli/edit_command.h"
#include "cli/figures_output.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "map/map.h"
#include "map/report_reader.h"
#include "mapgen/cluster.h"
#include "mapgen/forecast.h"
#include "mapgen/map.h"
#include "run/run.h"
#include "run/session.h"
#include "settings/ini.h"
#include "settings/settings.h"
#include "text/text.h"

namespace quarnel::cli {
namespace {

std::string Absolute(const Environment& env, const std::string& path) {
  return path.starts_with('/') ? path : env.workingFolder + path;
}

// A settings record with the command line's values over `s`.
Settings WithOverrides(Settings s, const FieldOverrides& f) {
  for (const SettingsField& field : kSettingsFields) {
    if (f.given[field.id]) CopyValue(f.values, s, field);
  }
  return s;
}

// Throws FileError kWriteFailed for standard output when `out` has failed, with the reason
// of the last call of the system that failed since errno was cleared (none when none did).
void CheckStandardOutput(std::ostream& out) {
  if (out) return;
  throw FileError(FileFailure::kWriteFailed, "standard output",
                  errno != 0 ? SystemReason(errno) : std::string());
}

// Writes the report to stdout, each line followed by CR LF. Throws as CheckStandardOutput.
void WriteReportTo(std::ostream& out, const PackedLines& report) {
  errno = 0;
  for (const auto& line : report) out << line << "\r\n";
  out.flush();
  CheckStandardOutput(out);
}

// The figures of a generated map (R = the run's cluster size).
struct Judged {
  Map map;
  MapFigures figures;
};

Judged Judge(const Settings& s, const GeneratedMap& generated, ScoreBy by) {
  Map map = MapFromRun(generated.planets, s.SizeMap, s.Rc, UnspacedPerRace(generated.races));
  MapFigures figures = ComputeFigures(map, DefaultRadius(map), by);
  return {std::move(map), std::move(figures)};
}

// The balance score for the tries' lines: two decimals, or "none".
std::string ScoreText(const std::optional<double>& score) {
  return score ? RealToText(*score, 2) : std::string("none");
}

// The settings a generate starts from: the --settings file's or the defaults, with the
// options over them and a blank name made the window's.
Settings EnteredSettings(const GenerateRequest& request, Environment& env,
                         const std::string& settingsPath) {
  Settings entered;
  if (request.settingsFile) {
    // A settings file only read must be there to be read (FileError kCannotRead).
    if (!request.storeSettings) ReadFile(settingsPath, kMaxIniFileBytes, env.files);
    entered = LoadSettingsFile(settingsPath, env.files);
  }
  entered = WithOverrides(entered, request.fields);
  entered.NameGame = TrimSpaces(entered.NameGame);
  if (entered.NameGame.empty()) entered.NameGame = kBlankGameName;
  return entered;
}

// The generation step of --tries: the fairest of the maps, each try's line and the winner's
// on `results`; the winner's figures in *best when they were worked out.
GeneratedMap FairestOfTries(const GenerateRequest& request, Environment& env,
                            std::ostream& results, const Settings& s, std::uint64_t seed,
                            std::optional<Judged>& best) {
  ProgressBar bar(env.err, env.errIsTerminal);
  RunOptions options;
  options.threads = request.threads;
  options.mirror = request.mirror;
  const auto makeMap = [&](int k, std::uint64_t trySeed) {
    RunCallbacks callbacks;
    callbacks.planetsPlaced = [&bar, k, tries = request.tries](std::int64_t placed,
                                                               std::int64_t total) {
      bar.Update((k - 1) * total + placed, tries * total);
    };
    return GenerateRunMap(s, trySeed, options, callbacks);
  };
  if (request.tries == 1 && !request.stats) return makeMap(1, seed);

  std::optional<Judged> latest;
  const auto score = [&](int k, const GeneratedMap& map) {
    latest = Judge(s, map, request.scoreBy);
    if (request.tries > 1) {
      bar.Finish();
      results << "Try " << k << ": seed " << map.seed << ", balance score "
              << ScoreText(latest->figures.balanceScore) << "\n";
    }
    // A map without a score is fairer than none that has one.
    return latest->figures.balanceScore.value_or(std::numeric_limits<double>::infinity());
  };
  FairestMap fairest =
      GenerateFairest(request.tries, seed, makeMap, score, [&](int) { best = std::move(latest); });
  bar.Finish();
  if (request.tries > 1) {
    results << "Best: try " << fairest.tryNumber << ", seed " << fairest.map.seed
            << ", balance score " << ScoreText(best ? best->figures.balanceScore : std::nullopt)
            << "\n";
  }
  return std::move(fairest.map);
}

// Why the values, as the settings file keeps them, make no planet: a line for each cause;
// empty when they make planets.
std::vector<std::string> EmptyMapReasons(const Settings& entered) {
  const Settings s = AsStored(entered);
  const EmptyMapCauses causes = WhyNoPlanets(s);
  std::vector<std::string> reasons;
  if (causes.clusterTooSmall) {
    reasons.push_back("cluster size " + RealToShortText(s.Rc, 2) + " is below " +
                      RealToShortText(MinClusterSize, 2) +
                      ": no planets would be made");
  }
  if (causes.noWorlds) {
    reasons.push_back("hw " + std::to_string(s.CountHW) + " and dw " + std::to_string(s.CountDW) +
                      ": no home and no daughter worlds, no planets would be made");
  }
  return reasons;
}

// A map is told crowded when at least this share of its planets is expected to keep no
// spacing. The defaults expect about 2.5 %, a few planets, which is no news: a default run
// keeps stderr empty.
constexpr double kCrowdedShare = 0.05;

// The crowding expected of the values used (as read back), told on stderr before the map is
// made when the map is crowded.
void TellCrowding(const Settings& s, std::ostream& err) {
  const double estimated = EstimateUnspaced(s);
  if (estimated < 0.5 || estimated < kCrowdedShare * static_cast<double>(PlannedPlanets(s))) {
    return;
  }
  err << "Expected before the run: about " << RealToText(estimated, 0) << " of the "
      << PlannedPlanets(s) << " planets placed without the minimum spacing\n";
}

int Generate(const GenerateRequest& request, Environment& env) {
  const std::string settingsPath =
      request.settingsFile ? Absolute(env, *request.settingsFile) : std::string();
  const Settings entered = EnteredSettings(request, env, settingsPath);
  if (!request.allowEmpty) {
    const std::vector<std::string> reasons = EmptyMapReasons(entered);
    for (const std::string& reason : reasons) {
      env.err << "quarnel-cli: " << reason << " (--allow-empty makes the map all the same)\n";
    }
    if (!reasons.empty()) return kExitUsage;
  }
  // With the report on stdout, everything else goes to stderr.
  std::ostream& results = request.out == "-" ? env.err : env.out;

  RunRequest run;
  run.entered = entered;
  run.seed = request.seed ? *request.seed : env.freshSeed();
  // The values as the settings file gives them back, through the file itself only when it is
  // to be written.
  if (request.storeSettings) run.settingsFile = settingsPath;
  run.saveReport = request.out != "-";
  if (request.out && run.saveReport) run.reportFile = Absolute(env, *request.out);
  run.reportFolder = env.workingFolder;
  // Said before the run, whose report (and file name) takes the name as it is kept.
  if (entered.NameGame.size() > kMaxIniValueBytes) {
    env.err << NameCutNote(entered.NameGame.size(), AsStored(entered).NameGame.size()) << "\n";
  }
  std::optional<Judged> best;
  RunOptions options;
  options.threads = request.threads;
  options.mirror = request.mirror;
  const RunOutcome outcome = GenerateAndSave(run, env.files, options, {}, [&](const Settings& s) {
    TellCrowding(s, env.err);
    return FairestOfTries(request, env, results, s, run.seed, best);
  });
  if (!run.saveReport) {
    WriteReportTo(env.out, outcome.lists.report);
    env.err << "Seed: " << outcome.seed << "\n";
    return kExitOk;
  }
  env.out << EscapeControls(outcome.confirmation) << "\n"
          << "Seed: " << outcome.seed << "\n";
  if (request.stats) {
    env.out << "\n" << FormatFigures(best->figures, best->map, StatsFormat::kText);
  }
  return kExitOk;
}

// The map of a report on standard input, read as a report file is (at most
// kMaxReportBytes).
// Throws FileError kCannotRead of standard input.
Map ReadReportInput(Environment& env) {
  std::string bytes;
  if (env.in) {
    errno = 0;
    char chunk[1 << 16];
    while (bytes.size() <= kMaxReportBytes && env.in->read(chunk, sizeof chunk).gcount() > 0) {
      bytes.append(chunk, static_cast<std::size_t>(env.in->gcount()));
    }
    if (env.in->bad()) {
      throw FileError(FileFailure::kCannotRead, "standard input",
                      errno != 0 ? SystemReason(errno) : std::string());
    }
  }
  if (bytes.size() > kMaxReportBytes) {
    throw FileError(FileFailure::kCannotRead, "standard input",
                    "larger than " + std::to_string(kMaxReportBytes >> 20) + " MiB");
  }
  Map map = ParseReportText(std::move(bytes));
  RefuseMapWithoutPlanets(map, "standard input");
  return map;
}

int Stats(const StatsRequest& request, Environment& env) {
  const Map map = request.report == "-"
                      ? ReadReportInput(env)
                      : ReadReportFile(Absolute(env, request.report), env.files);
  const MapFigures figures =
      ComputeFigures(map, request.radius.value_or(DefaultRadius(map)), request.scoreBy);
  errno = 0;
  env.out << FormatFigures(figures, map, request.format) << std::flush;
  CheckStandardOutput(env.out);
  return kExitOk;
}

// The exit code of a command that ended with `code`, once its standard output is flushed:
// a result that could not be written (a full disk) fails a command that had succeeded.
int AfterOutput(int code, Environment& env) {
  errno = 0;
  env.out.flush();
  if (env.out || code != kExitOk) return code;
  try {
    CheckStandardOutput(env.out);
  } catch (const FileError& e) {
    env.err << ErrorLine(e) << "\n";
  }
  return kExitFileError;
}

// RunCommandLine before its output is checked.
int RunCommand(const std::vector<std::string>& args, Environment& env) {
  try {
    // edit reads its edits in the order given, which the option parser does not keep.
    if (!args.empty() && args.front() == "edit") {
      return RunEdit(std::vector<std::string>(args.begin() + 1, args.end()), env);
    }
    const Command command = ParseCommandLine(args);
    if (const auto* text = std::get_if<ShowText>(&command)) {
      env.out << text->text;
      return kExitOk;
    }
    if (const auto* refused = std::get_if<UsageError>(&command)) {
      env.err << EscapeControls(refused->line) << "\n";
      return kExitUsage;
    }
    if (const auto* generate = std::get_if<GenerateRequest>(&command)) {
      return Generate(*generate, env);
    }
    return Stats(std::get<StatsRequest>(command), env);
  } catch (const RunError& e) {
    env.err << ErrorLine(e) << "\n";
    return kExitPlanetLimit;
  } catch (const std::exception& e) {
    env.err << ErrorLine(e) << "\n";
    return kExitFileError;
  }
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, Environment& env) {
  return AfterOutput(RunCommand(args, env), env);
}

}  // namespace quarnel::cli
