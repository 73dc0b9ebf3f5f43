#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <limits>
#include <utility>

#include "analysis/analysis.h"
#include "mapgen/map.h"
#include "run/run.h"
#include "settings/settings.h"
#include "text/cp1251.h"
#include "text/text.h"

namespace quarnel::cli {
namespace {

constexpr const char* kProgram = "quarnel-cli";

// One line of stderr: the program's name and the complaint, with any line break in it (a
// value typed with one, or a message of the option library) turned into a blank.
UsageError Refuse(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return UsageError{std::string(kProgram) + ": " + std::move(text)};
}

UsageError RefuseValue(const std::string& option, const std::string& value,
                       const std::string& why) {
  return Refuse(option + ": '" + value + "' " + why);
}

// A value read from the command line, or the complaint about it.
template <typename T>
using Checked = std::variant<T, UsageError>;

Checked<double> Real(const std::string& option, const std::string& text) {
  const double value = TextToReal(text, std::numeric_limits<double>::quiet_NaN());
  if (std::isnan(value)) return RefuseValue(option, text, "is not a number");
  return value;
}

Checked<double> NonNegativeReal(const std::string& option, const std::string& text) {
  Checked<double> value = Real(option, text);
  if (const double* v = std::get_if<double>(&value); v && *v < 0) {
    return RefuseValue(option, text, "must not be negative");
  }
  return value;
}

// A whole number of at least `least`: an optional sign and decimal digits, blanks around.
Checked<std::int32_t> Count(const std::string& option, const std::string& text,
                            std::int32_t least = 0) {
  const std::string bare = TrimSpaces(text);
  const std::optional<std::int32_t> value = ParseInt32(bare);
  if (!value) {
    const std::size_t digitsFrom = bare.starts_with('+') || bare.starts_with('-') ? 1 : 0;
    const bool digits = bare.size() > digitsFrom &&
                        bare.find_first_not_of("0123456789", digitsFrom) == std::string::npos;
    return RefuseValue(option, text, digits ? "is out of range" : "is not a whole number");
  }
  if (*value < least) {
    return RefuseValue(
        option, text,
        least == 0 ? "must not be negative" : "must be at least " + std::to_string(least));
  }
  return *value;
}

// The map size: a number (any real, as in the window's field), of which the whole part is
// kept; it must fit the settings file's 32-bit integer.
Checked<std::int32_t> MapSize(const std::string& option, const std::string& text) {
  Checked<double> value = Real(option, text);
  if (auto* refused = std::get_if<UsageError>(&value)) return *refused;
  const double whole = std::trunc(std::get<double>(value));
  if (whole < std::numeric_limits<std::int32_t>::min() ||
      whole > std::numeric_limits<std::int32_t>::max()) {
    return RefuseValue(option, text, "is out of range");
  }
  return static_cast<std::int32_t>(whole);
}

// A run seed as the window's seed field takes it (blanks around it are fine).
Checked<std::uint64_t> Seed(const std::string& option, const std::string& text) {
  const std::optional<std::uint64_t> seed = ParseSeed(text);
  if (!seed) {
    return RefuseValue(option, text, "is not a whole number from 0 to 18446744073709551615");
  }
  return *seed;
}

// A game name: it names the report's first line and its file, so it holds no line break or
// other control character.
Checked<std::string> GameName(const std::string& option, const std::string& text) {
  std::optional<std::string> bytes = Utf8ToCp1251Strict(text);
  if (!bytes) {
    return RefuseValue(option, text, "has a character that Windows-1251 cannot hold");
  }
  for (const char c : *bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return RefuseValue(option, text, "has a control character");
  }
  return std::move(*bytes);
}

// Moves a checked value into `target`, or keeps the first complaint.
template <typename T, typename Target>
void Take(Checked<T> checked, Target& target, std::optional<UsageError>& refused) {
  if (refused) return;
  if (auto* error = std::get_if<UsageError>(&checked)) {
    refused = std::move(*error);
  } else {
    target = std::move(std::get<T>(checked));
  }
}

// The texts of the value options as typed; nullopt when an option is not given.
struct Typed {
  std::optional<std::string> value;
  CLI::Option* option = nullptr;
};

// A default for the help: its shortest decimal text (25, 0.7).
std::string Short(double value) {
  std::string text = RealToText(value, 4);
  while (text.ends_with('0')) text.pop_back();
  if (text.ends_with('.')) text.pop_back();
  return text;
}

std::string ExitCodesText() {
  return "Exit codes: 0 done; 1 a file could not be read or written (an older report or\n"
         "settings file stays as it was); 2 the command line is wrong (nothing is read or\n"
         "written); 3 the map would have more than " +
         std::to_string(kMaxPlanets) + " planets.\n";
}

std::string GenerateFooter() {
  const Settings d;
  return "Every field starts from the settings file of --settings, or from the defaults\n"
         "(size " +
         std::to_string(d.SizeMap) + ", rc " + Short(d.Rc) + ", kc " + Short(d.Kc) + ", name " +
         d.NameGame + ", hw " + std::to_string(d.CountHW) + ", dw " + std::to_string(d.CountDW) +
         ", super " + std::to_string(d.CountS) + ", big " + std::to_string(d.CountB) + ", normal " +
         std::to_string(d.CountN) + ",\nrich " + std::to_string(d.CountR) + ", trash " +
         std::to_string(d.CountT) +
         "); the options override it. The values take the settings file's\n"
         "forms as in the window: the size keeps its whole part, rc two decimals, kc four.\n"
         "The game name is UTF-8 and goes into the report in Windows-1251: a name with a\n"
         "character that Windows-1251 cannot hold, or with a control character, is\n"
         "refused (exit 2).\n"
         "Standard output gets only the result: the line \"Ok. -> PATH\" and \"Seed: N\"\n"
         "(with --out -, the report itself, and the seed goes to standard error).\n\n" +
         ExitCodesText();
}

}  // namespace

std::string VersionText() { return std::string(kProgram) + " " + QUARNEL_VERSION; }

Command ParseCommandLine(const std::vector<std::string>& args) {
  CLI::App app{"Makes star maps for Orbivex and reports the fairness of any map.", kProgram};
  app.set_version_flag("--version", VersionText(), "Print the program's version and exit");
  app.footer(ExitCodesText());

  // generate
  CLI::App* generate = app.add_subcommand("generate", "Make a map and save its report");
  generate->footer(GenerateFooter());
  Typed size, rc, kc, name, hw, dw, super, big, normal, rich, trash;
  Typed settings, seed, threads, out, tries;
  bool storeSettings = false, stats = false;
  auto add = [](CLI::App* to, const char* flag, Typed& typed, const char* type,
                const std::string& help) {
    typed.option = to->add_option(flag, typed.value, help)->type_name(type);
  };
  add(generate, "--settings", settings, "FILE",
      "Start from this settings file's values (only read)");
  generate
      ->add_flag("--store-settings", storeSettings, "Write the run's values back into that file")
      ->disable_flag_override();
  add(generate, "--size", size, "NUMBER", "Map size (its whole part is used)");
  add(generate, "--rc", rc, "NUMBER", "Cluster size (kept with two decimals)");
  add(generate, "--kc", kc, "NUMBER", "Pair coefficient (kept with four decimals)");
  add(generate, "--name", name, "TEXT", "Game name, UTF-8 (also names the report)");
  add(generate, "--hw", hw, "COUNT", "Home worlds per race");
  add(generate, "--dw", dw, "COUNT", "Daughter worlds per race");
  add(generate, "--super", super, "COUNT", "Super planets per race");
  add(generate, "--big", big, "COUNT", "Big planets per race");
  add(generate, "--normal", normal, "COUNT", "Normal planets per race");
  add(generate, "--rich", rich, "COUNT", "Rich planets per race");
  add(generate, "--trash", trash, "COUNT", "Trash planets per race");
  add(generate, "--seed", seed, "N", "Run seed, 0 to 2^64-1 (default: a fresh one)");
  add(generate, "--threads", threads, "N", "Threads for the clusters (0, the default: all)");
  add(generate, "--out", out, "FILE", "Report file (default: NAME.rep here; - stdout)");
  add(generate, "--tries", tries, "N", "Keep the fairest of N maps (default 1)");
  generate->add_flag("--stats", stats, "Also print the figures of the map written")
      ->disable_flag_override();
  Typed generateScoreBy, statsScoreBy;
  const std::string scoreByHelp =
      "What the balance score weighs: value, size or resources (default value)";
  add(generate, "--score-by", generateScoreBy, "WHAT", scoreByHelp);

  // stats
  CLI::App* statsCommand = app.add_subcommand("stats", "Print the fairness figures of a report");
  std::string report;
  statsCommand->add_option("FILE.rep", report, "A report file")->required();
  Typed radius, format;
  add(statsCommand, "--radius", radius, "R",
      "Radius around each home (default " + Short(kDefaultRadius) + ")");
  add(statsCommand, "--format", format, "FORMAT", "text, json or csv (default text)");
  add(statsCommand, "--score-by", statsScoreBy, "WHAT", scoreByHelp);

  std::vector<std::string> argvText;
  argvText.reserve(args.size() + 1);
  argvText.push_back(kProgram);
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<const char*> argv;
  for (const auto& a : argvText) argv.push_back(a.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::CallForHelp&) {
    return ShowText{app.help()};
  } catch (const CLI::CallForAllHelp&) {
    return ShowText{app.help("", CLI::AppFormatMode::All)};
  } catch (const CLI::CallForVersion&) {
    return ShowText{VersionText() + "\n"};
  } catch (const CLI::ParseError& e) {
    return Refuse(e.what());
  }

  std::optional<UsageError> refused;
  // The --score-by value, refused unless it names a ScoreBy.
  auto takeScoreBy = [&refused](const Typed& typed, ScoreBy& target) {
    if (refused || !typed.value) return;
    if (const std::optional<ScoreBy> by = ScoreByOfKey(*typed.value)) {
      target = *by;
    } else {
      refused = RefuseValue("--score-by", *typed.value, "is not one of value, size, resources");
    }
  };
  if (generate->parsed()) {
    GenerateRequest request;
    request.settingsFile = settings.value;
    request.storeSettings = storeSettings;
    request.stats = stats;
    request.out = out.value;
    FieldOverrides& f = request.fields;
    auto field = [&refused](const Typed& typed, auto check, auto& target) {
      if (typed.value) Take(check(typed.option->get_name(), *typed.value), target, refused);
    };
    field(size, MapSize, f.size);
    field(rc, Real, f.rc);
    field(kc, Real, f.kc);
    field(name, GameName, f.name);
    auto count = [](const std::string& option, const std::string& text) {
      return Count(option, text);
    };
    field(hw, count, f.hw);
    field(dw, count, f.dw);
    field(super, count, f.super);
    field(big, count, f.big);
    field(normal, count, f.normal);
    field(rich, count, f.rich);
    field(trash, count, f.trash);
    field(seed, Seed, request.seed);
    std::int32_t threadCount = 0;
    field(threads, count, threadCount);
    request.threads = static_cast<unsigned>(threadCount);
    field(
        tries,
        [](const std::string& option, const std::string& text) { return Count(option, text, 1); },
        request.tries);
    takeScoreBy(generateScoreBy, request.scoreBy);
    if (!refused && request.storeSettings && !request.settingsFile) {
      refused = Refuse("--store-settings: needs --settings FILE to write to");
    }
    if (!refused && request.stats && request.out == "-") {
      refused = Refuse(
          "--stats: cannot be combined with --out -, which writes the report to "
          "standard output");
    }
    if (refused) return *refused;
    return request;
  }
  if (statsCommand->parsed()) {
    StatsRequest request;
    request.report = report;
    if (radius.value) Take(NonNegativeReal("--radius", *radius.value), request.radius, refused);
    if (!refused && format.value) {
      const std::pair<const char*, StatsFormat> formats[] = {
          {"text", StatsFormat::kText}, {"json", StatsFormat::kJson}, {"csv", StatsFormat::kCsv}};
      bool known = false;
      for (const auto& [text, value] : formats) {
        if (*format.value == text) {
          request.format = value;
          known = true;
        }
      }
      if (!known) refused = RefuseValue("--format", *format.value, "is not one of text, json, csv");
    }
    takeScoreBy(statsScoreBy, request.scoreBy);
    if (refused) return *refused;
    return request;
  }
  return Refuse("a command is needed: generate or stats (see --help)");
}

}  // namespace quarnel::cli
