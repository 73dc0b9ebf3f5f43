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
// Every command, for the answer to a mistyped one (edit is read apart from the others).
constexpr const char* kCommands[] = {"generate", "stats", "edit"};
constexpr const char* kCommandList = "generate, stats or edit";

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

// A whole number from `least` to `most`: an optional sign and decimal digits, blanks around.
Checked<std::int32_t> Count(const std::string& option, const std::string& text,
                            std::int32_t least = 0,
                            std::int32_t most = std::numeric_limits<std::int32_t>::max()) {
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
  if (*value > most) return RefuseValue(option, text, "must be at most " + std::to_string(most));
  return *value;
}

// The map size: a number (any real, as in the window's field), of which the whole part is
// kept; it must fit the settings file's 32-bit integer.
Checked<std::int32_t> MapSize(const std::string& option, const std::string& text) {
  Checked<double> value = Real(option, text);
  if (auto* refused = std::get_if<UsageError>(&value)) return *refused;
  const std::optional<std::int32_t> whole = WholeInt32(std::get<double>(value));
  if (!whole) return RefuseValue(option, text, "is out of range");
  return *whole;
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

std::string ExitCodesText() {
  return "Exit codes: 0 done; 1 a file could not be read or written (an older report or\n"
         "settings file stays as it was); 2 the command line is wrong, or its values make\n"
         "no planet and --allow-empty is not given (nothing is read or written); 3 the map\n"
         "would have more than " +
         std::to_string(kMaxPlanets) + " planets.\n";
}

std::string StatsFooter() {
  return "FILE.rep is any report (Windows-1251, CR LF or LF line ends); - reads it from\n"
         "standard input. Standard output gets only the figures.\n\n"
         "Exit codes: 0 done; 1 the report could not be read, or standard output not\n"
         "written; 2 the command line is wrong (nothing is read).\n";
}

// The defaults of the fields as the footer lists them: "size 300, rc 25, …", wrapped before
// a field that would pass the 80th column.
std::string DefaultsText() {
  std::string text = "(";
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < kOptionOrder.size(); ++i) {
    const SettingsField& field = FieldOf(kOptionOrder[i]);
    const std::string item =
        std::string(field.option.substr(2)) + " " + DefaultShortText(field) + ",";
    if (i > 0) {
      if (text.size() - lineStart + 1 + item.size() > 80) {
        text += "\n";
        lineStart = text.size();
      } else {
        text += " ";
      }
    }
    text += item;
  }
  text.back() = ')';
  return text;
}

std::string GenerateFooter() {
  return "Every field starts from the settings file of --settings, or from the defaults\n" +
         DefaultsText() +
         "; the options override it. The values take the settings file's\n"
         "forms as in the window: the size keeps its whole part, rc two decimals, kc four.\n"
         "The game name is UTF-8 and goes into the report in Windows-1251: a name with a\n"
         "character that Windows-1251 cannot hold, or with a control character, is\n"
         "refused (exit 2).\n"
         "Standard output gets only the result: the line \"Ok. -> PATH\" and \"Seed: N\"\n"
         "(with --out -, the report itself, and the seed goes to standard error).\n\n" +
         ExitCodesText();
}

// The texts of generate's options as typed, bound to the parser's options (so it stays
// where it was made while the command line is parsed).
struct GenerateTexts {
  CLI::App* command = nullptr;
  std::array<Typed, kSettingsCount> fields;  // by setting::Id
  Typed settings, seed, threads, out, tries, scoreBy;
  bool storeSettings = false, stats = false, mirror = false, allowEmpty = false;
};

// The texts of stats' options as typed.
struct StatsTexts {
  CLI::App* command = nullptr;
  std::string report;
  Typed radius, format, scoreBy;
};

constexpr char kScoreByHelp[] =
    "What the balance score weighs: value, size or resources (default value)";

void AddValue(CLI::App* to, const std::string& flag, Typed& typed, const char* type,
              const std::string& help) {
  typed.option = to->add_option(flag, typed.value, help)->type_name(type);
}

// The subcommand generate with its options, their texts kept in `t`.
void AddGenerate(CLI::App& app, GenerateTexts& t) {
  CLI::App* generate = app.add_subcommand("generate", "Make a map and save its report");
  t.command = generate;
  generate->footer(GenerateFooter());
  AddValue(generate, "--settings", t.settings, "FILE",
           "Start from this settings file's values (only read)");
  generate
      ->add_flag("--store-settings", t.storeSettings, "Write the run's values back into that file")
      ->disable_flag_override();
  for (const setting::Id id : kOptionOrder) {
    const SettingsField& field = FieldOf(id);
    const char* type = field.form == ValueForm::kText    ? "TEXT"
                       : field.form == ValueForm::kCount ? "COUNT"
                                                         : "NUMBER";
    AddValue(generate, std::string(field.option), t.fields[id], type, std::string(field.help));
  }
  AddValue(generate, "--seed", t.seed, "N", "Run seed, 0 to 2^64-1 (default: a fresh one)");
  AddValue(generate, "--threads", t.threads, "N",
           "Threads, 0 to " + std::to_string(kMaxThreads) + " (0, the default: one a core, up to 12)");
  AddValue(generate, "--out", t.out, "FILE", "Report file (default: NAME.rep here; - stdout)");
  AddValue(generate, "--tries", t.tries, "N",
           "Keep the fairest of N maps, 1 to " + std::to_string(kMaxTries) + " (default 1)");
  generate->add_flag("--stats", t.stats, "Also print the figures of the map written")
      ->disable_flag_override();
  AddValue(generate, "--score-by", t.scoreBy, "WHAT", kScoreByHelp);
  generate
      ->add_flag("--mirror", t.mirror,
                 "Every race's cluster a copy of Race001's, turned to face its partner")
      ->disable_flag_override();
  generate
      ->add_flag("--allow-empty", t.allowEmpty,
                 "Make the map even when its values make no planet (else exit 2)")
      ->disable_flag_override();
}

// The subcommand stats with its options, their texts kept in `t`.
void AddStats(CLI::App& app, StatsTexts& t) {
  CLI::App* stats = app.add_subcommand("stats", "Print the fairness figures of a report");
  t.command = stats;
  stats->footer(StatsFooter());
  stats->add_option("FILE.rep", t.report, "A report file (- reads standard input)")->required();
  AddValue(stats, "--radius", t.radius, "R",
           "Radius around each home (default " + RealToShortText(kDefaultRadius, 4) + ")");
  AddValue(stats, "--format", t.format, "FORMAT", "text, json or csv (default text)");
  AddValue(stats, "--score-by", t.scoreBy, "WHAT", kScoreByHelp);
}

// Parses the arguments into the options' texts. A call for help or the version, or a
// command line the parser refuses, is the command to run instead; nullopt otherwise.
std::optional<Command> Parse(CLI::App& app, const std::vector<std::string>& args) {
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
  return std::nullopt;
}

// Checks `typed` with `check` into `target` when the option was given.
template <typename Check, typename Target>
void Field(const Typed& typed, Check check, Target& target, std::optional<UsageError>& refused) {
  if (typed.value) Take(check(typed.option->get_name(), *typed.value), target, refused);
}

// A count from 0 (the counts of a race).
Checked<std::int32_t> AnyCount(const std::string& option, const std::string& text) {
  return Count(option, text);
}

// The check of a count from `least` to `most`.
auto CountBetween(std::int32_t least, std::int32_t most) {
  return [least, most](const std::string& option, const std::string& text) {
    return Count(option, text, least, most);
  };
}

// The map's fields the options set, checked in the options' order.
void ReadFields(const GenerateTexts& t, FieldOverrides& f, std::optional<UsageError>& refused) {
  for (const setting::Id id : kOptionOrder) {
    const SettingsField& field = FieldOf(id);
    const Typed& typed = t.fields[id];
    if (!typed.value) continue;
    f.given[id] = true;
    switch (field.form) {
      case ValueForm::kText:
        Field(typed, GameName, f.values.*field.text, refused);
        break;
      case ValueForm::kSize:
        Field(typed, MapSize, f.values.*field.whole, refused);
        break;
      case ValueForm::kReal:
        Field(typed, Real, f.values.*field.real, refused);
        break;
      case ValueForm::kCount:
        Field(typed, AnyCount, f.values.*field.whole, refused);
        break;
    }
  }
}

Checked<ScoreBy> ScoreByOption(const std::string& option, const std::string& text) {
  if (const std::optional<ScoreBy> by = ScoreByOfKey(text)) return *by;
  return RefuseValue(option, text, "is not one of value, size, resources");
}

// How the run goes: its seed, threads and tries.
void ReadRunOptions(const GenerateTexts& t, GenerateRequest& request,
                    std::optional<UsageError>& refused) {
  Field(t.seed, Seed, request.seed, refused);
  std::int32_t threads = 0;
  Field(t.threads, CountBetween(0, kMaxThreads), threads, refused);
  request.threads = static_cast<unsigned>(threads);
  Field(t.tries, CountBetween(1, kMaxTries), request.tries, refused);
  Field(t.scoreBy, ScoreByOption, request.scoreBy, refused);
}

// Options that each stand but not together.
std::optional<UsageError> RefuseCombination(const GenerateRequest& request) {
  if (request.storeSettings && !request.settingsFile) {
    return Refuse("--store-settings: needs --settings FILE to write to");
  }
  if (request.stats && request.out == "-") {
    return Refuse(
        "--stats: cannot be combined with --out -, which writes the report to standard output");
  }
  return std::nullopt;
}

Command ReadGenerate(const GenerateTexts& t) {
  GenerateRequest request;
  request.settingsFile = t.settings.value;
  request.storeSettings = t.storeSettings;
  request.stats = t.stats;
  request.mirror = t.mirror;
  request.allowEmpty = t.allowEmpty;
  request.out = t.out.value;
  std::optional<UsageError> refused;
  ReadFields(t, request.fields, refused);
  ReadRunOptions(t, request, refused);
  if (!refused) refused = RefuseCombination(request);
  if (refused) return *refused;
  return request;
}

Checked<StatsFormat> Format(const std::string& option, const std::string& text) {
  const std::pair<const char*, StatsFormat> formats[] = {
      {"text", StatsFormat::kText}, {"json", StatsFormat::kJson}, {"csv", StatsFormat::kCsv}};
  for (const auto& [name, value] : formats) {
    if (text == name) return value;
  }
  return RefuseValue(option, text, "is not one of text, json, csv");
}

Command ReadStats(const StatsTexts& t) {
  StatsRequest request;
  request.report = t.report;
  std::optional<UsageError> refused;
  Field(t.radius, NonNegativeReal, request.radius, refused);
  Field(t.format, Format, request.format, refused);
  Field(t.scoreBy, ScoreByOption, request.scoreBy, refused);
  if (refused) return *refused;
  return request;
}

// The number of single-character edits (insert, delete, replace, swap two neighbours) that
// make `a` into `b`.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                          d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The refusal of a first argument that names no command, with the command it is likely a
// slip for (a few edits away, or its start); nullopt for an option or a command.
std::optional<UsageError> RefuseUnknownCommand(const std::vector<std::string>& args) {
  if (args.empty() || args[0].starts_with('-')) return std::nullopt;
  const std::string& word = args[0];
  for (const char* command : kCommands) {
    if (word == command) return std::nullopt;
  }
  for (const char* command : kCommands) {
    const std::string_view name = command;
    if (EditDistance(word, name) <= 2 || (word.size() >= 2 && name.starts_with(word))) {
      return Refuse("'" + word + "' is not a command; did you mean '" + command + "'?");
    }
  }
  return Refuse("'" + word + "' is not a command: " + kCommandList + " (see --help)");
}

}  // namespace

std::string VersionText() { return std::string(kProgram) + " " + QUARNEL_VERSION; }

Command ParseCommandLine(const std::vector<std::string>& args) {
  if (std::optional<UsageError> refused = RefuseUnknownCommand(args)) return *refused;
  CLI::App app{"Makes star maps for Orbivex and reports the fairness of any map.", kProgram};
  app.set_version_flag("--version", VersionText(), "Print the program's version and exit");
  app.footer(ExitCodesText());
  GenerateTexts generate;
  AddGenerate(app, generate);
  StatsTexts stats;
  AddStats(app, stats);
  if (std::optional<Command> instead = Parse(app, args)) return std::move(*instead);
  if (generate.command->parsed()) return ReadGenerate(generate);
  if (stats.command->parsed()) return ReadStats(stats);
  return Refuse(std::string("a command is needed: ") + kCommandList + " (see --help)");
}

}  // namespace quarnel::cli
