#include "cli/edit_command.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>
#include <limits>
#include <ostream>
#include <string_view>

#include "cli/messages.h"
#include "cli/options.h"
#include "edit/edit.h"
#include "files/files.h"
#include "map/report_reader.h"
#include "mapgen/random.h"
#include "run/run.h"
#include "text/cp1251.h"
#include "text/text.h"

namespace quarnel::cli {
namespace {

constexpr const char* kEditHelp =
    "Usage: quarnel-cli edit REPORT [EDIT]... [OPTIONS]\n"
    "\n"
    "Applies the edits to the report's map in the order given and saves the edited report.\n"
    "\n"
    "Edits:\n"
    "  --move N X Y          Move planet N to (X, Y) (kept to two decimals)\n"
    "  --delete N            Delete planet N\n"
    "  --add KIND X Y        Add a planet with the next free number; KIND is S, B, N, R, T,\n"
    "                        HW or DW; any of these may follow it:\n"
    "      --size S          its size (S … T: drawn in the kind's range when not given)\n"
    "      --resources R     its resources (likewise)\n"
    "      --owner OWNER     Race001 ... Race012 or Uninhabited (HW and DW need a race)\n"
    "      --name NAME       its name, UTF-8, one word (default: drawn like a generated one)\n"
    "  --set-owner N OWNER   Give planet N to OWNER (Race001 ... Race012 or Uninhabited)\n"
    "\n"
    "Options:\n"
    "  --out FILE            The edited report (default: NAME-edited.rep beside REPORT;\n"
    "                        - for standard output)\n"
    "  --renumber            Number the planets 1, 2, ... in their order (a deleted planet\n"
    "                        otherwise leaves a gap in the numbers)\n"
    "  --seed N              Seed of the values --add draws (default: a fresh one)\n"
    "  --rc R                Cluster size of the spacing warnings (default 25)\n"
    "  -h, --help            Print this help and exit\n"
    "\n"
    "A report saved without an edit keeps every line it could read; the lines it could not\n"
    "read are counted on standard error. Warnings (planets closer than their spacing, off\n"
    "the map, repeated names, races without a home) go to standard error and never stop the\n"
    "save.\n"
    "\n"
    "Exit codes: 0 done; 1 a file could not be read or written (an older file stays as it\n"
    "was); 2 the command line is wrong or an edit cannot apply, such as an unknown planet\n"
    "number (nothing is written).\n";

// Reads the arguments one by one; the first fault is kept and ends the reading.
class EditParser {
 public:
  explicit EditParser(const std::vector<std::string>& args) : args_(args) {}

  std::variant<EditRequest, EditHelp, EditRefused> Parse() && {
    while (!refused_ && at_ < args_.size()) ReadOne();
    if (help_) return EditHelp{kEditHelp};
    if (!refused_ && request_.report.empty()) Refuse("edit: a REPORT file is required");
    if (refused_) return EditRefused{*refused_};
    return std::move(request_);
  }

 private:
  void ReadOne() {
    const std::string& a = args_[at_++];
    if (a == "-h" || a == "--help") {
      help_ = true;
    } else if (a == "--move") {
      Step(EditStep::Kind::kMove, 3);
    } else if (a == "--delete") {
      Step(EditStep::Kind::kDelete, 1);
    } else if (a == "--add") {
      Step(EditStep::Kind::kAdd, 3);
    } else if (a == "--set-owner") {
      Step(EditStep::Kind::kSetOwner, 2);
    } else if (a == "--size" || a == "--resources" || a == "--owner" || a == "--name") {
      AddDetail(a);
    } else if (a == "--out") {
      if (Need(a, 1)) request_.out = args_[at_++];
    } else if (a == "--renumber") {
      request_.renumber = true;
    } else if (a == "--seed") {
      if (Need(a, 1)) ReadSeed(args_[at_++]);
    } else if (a == "--rc") {
      if (Need(a, 1)) ReadReal(a, args_[at_++], &request_.radius);
    } else if (a.starts_with("-") && a != "-") {
      Refuse("edit: unknown option " + a);
    } else if (request_.report.empty()) {
      request_.report = a;
    } else {
      Refuse("edit: one REPORT only, also given " + a);
    }
  }

  // An edit of `count` values after its option.
  void Step(EditStep::Kind kind, std::size_t count) {
    const std::string& option = args_[at_ - 1];
    if (!Need(option, count)) return;
    EditStep step;
    step.kind = kind;
    step.typed = option;
    for (std::size_t i = 0; i < count; ++i) step.typed += " " + args_[at_ + i];
    const std::string* v = &args_[at_];
    at_ += count;
    switch (kind) {
      case EditStep::Kind::kMove:
        ReadNumber(option, v[0], &step.number);
        ReadReal(option, v[1], &step.x);
        ReadReal(option, v[2], &step.y);
        break;
      case EditStep::Kind::kDelete:
        ReadNumber(option, v[0], &step.number);
        break;
      case EditStep::Kind::kAdd:
        ReadKind(v[0], &step.planetKind);
        ReadReal(option, v[1], &step.x);
        ReadReal(option, v[2], &step.y);
        break;
      case EditStep::Kind::kSetOwner:
        ReadNumber(option, v[0], &step.number);
        ReadOwner(option, v[1], &step.owner);
        break;
    }
    request_.steps.push_back(std::move(step));
  }

  // --size, --resources, --owner or --name of the --add before it.
  void AddDetail(const std::string& option) {
    if (request_.steps.empty() || request_.steps.back().kind != EditStep::Kind::kAdd) {
      return Refuse("edit: " + option + " belongs to an --add before it");
    }
    if (!Need(option, 1)) return;
    const std::string& value = args_[at_++];
    EditStep& add = request_.steps.back();
    add.typed += " " + option + " " + value;
    double real = 0;
    if (option == "--size" && ReadReal(option, value, &real)) add.size = real;
    if (option == "--resources" && ReadReal(option, value, &real)) add.resources = real;
    if (option == "--owner") ReadOwner(option, value, &add.owner);
    if (option == "--name") {
      const std::optional<std::string> bytes = Utf8ToCp1251Strict(value);
      if (!bytes) return Refuse("edit: --name " + value + ": a character Windows-1251 cannot hold");
      add.name = *bytes;
    }
  }

  bool Need(const std::string& option, std::size_t count) {
    if (args_.size() - at_ >= count) return true;
    Refuse("edit: " + option + " needs " + std::to_string(count) +
           (count == 1 ? " value" : " values"));
    return false;
  }

  void ReadNumber(const std::string& option, const std::string& text, std::int32_t* out) {
    const std::optional<std::int32_t> n = ParseInt32(text);
    if (!n) return Refuse("edit: " + option + ": " + text + " is not a planet number");
    *out = *n;
  }

  bool ReadReal(const std::string& option, const std::string& text, double* out) {
    const double v = TextToReal(text, std::numeric_limits<double>::quiet_NaN());
    if (!std::isfinite(v)) {
      Refuse("edit: " + option + ": " + text + " is not a number");
      return false;
    }
    *out = v;
    return true;
  }

  void ReadKind(const std::string& text, PlanetKind* out) {
    const PlanetKind kind = KindOfName(text + "-");
    if (kind == PlanetKind::kUnknown) {
      return Refuse("edit: --add: " + text + " is not a kind (S, B, N, R, T, HW or DW)");
    }
    *out = kind;
  }

  void ReadOwner(const std::string& option, const std::string& text, int* out) {
    const std::optional<int> owner = OwnerOfName(text);
    if (!owner) {
      return Refuse("edit: " + option + ": " + text + " is not Race001 ... Race012 or Uninhabited");
    }
    *out = *owner;
  }

  void ReadSeed(const std::string& text) {
    const std::optional<std::uint64_t> seed = ParseSeed(text);
    if (!seed) return Refuse("edit: --seed: " + text + " is not a whole number from 0 to 2^64-1");
    request_.seed = *seed;
  }

  void Refuse(std::string line) {
    if (!refused_) refused_ = std::move(line);
  }

  const std::vector<std::string>& args_;
  std::size_t at_ = 0;
  EditRequest request_;
  std::optional<std::string> refused_;
  bool help_ = false;
};

std::string Absolute(const Environment& env, const std::string& path) {
  return path.starts_with('/') ? path : env.workingFolder + path;
}

void Apply(MapEditor& editor, const EditStep& step, RandomSource& random) {
  switch (step.kind) {
    case EditStep::Kind::kMove:
      return editor.Move(step.number, step.x, step.y);
    case EditStep::Kind::kDelete:
      return editor.Delete(step.number);
    case EditStep::Kind::kSetOwner:
      return editor.SetOwner(step.number, step.owner);
    case EditStep::Kind::kAdd: {
      NewPlanet planet;
      planet.kind = step.planetKind;
      planet.x = step.x;
      planet.y = step.y;
      planet.size = step.size;
      planet.resources = step.resources;
      planet.owner = step.owner;
      planet.name = step.name;
      editor.Add(planet, random);
      return;
    }
  }
}

// Applies the request's edits; an edit that cannot apply ends the command with exit 2.
int ApplySteps(const EditRequest& request, MapEditor& editor, RandomSource& random,
               Environment& env) {
  for (const EditStep& step : request.steps) {
    try {
      Apply(editor, step, random);
    } catch (const EditError& e) {
      env.err << EscapeControls("edit: " + step.typed + ": " + e.what()) << "\n";
      return kExitUsage;
    }
  }
  return kExitOk;
}

int Edit(const EditRequest& request, Environment& env) {
  const std::string path = Absolute(env, request.report);
  MapEditor editor(ParseEditableReport(ReadFile(path, kMaxReportBytes, env.files)));
  if (editor.Report().planets.empty()) throw Error("no planet lines in " + path);
  const std::uint64_t seed = request.seed ? *request.seed : env.freshSeed();
  EngineRandom random(seed);
  if (const int refused = ApplySteps(request, editor, random, env); refused != kExitOk) {
    return refused;
  }
  const EditableReport& edited = editor.Report();
  if (edited.unreadLines > 0) {
    env.err << edited.unreadLines << " lines of " << EscapeControls(path)
            << " could not be read and are left out\n";
  }
  for (const std::string& line : WarningTexts(CheckMap(edited, request.radius))) {
    env.err << "warning: " << EscapeControls(line) << "\n";
  }
  const TextLines report = WriteEditableReport(edited, SaveOptions{.renumber = request.renumber});
  const bool drew = std::any_of(request.steps.begin(), request.steps.end(),
                                [](const EditStep& s) { return s.kind == EditStep::Kind::kAdd; });
  if (request.out == "-") {
    errno = 0;
    for (const std::string& line : report) env.out << line << "\r\n";
    env.out.flush();
    if (!env.out) {
      throw FileError(FileFailure::kWriteFailed, "standard output",
                      errno != 0 ? SystemReason(errno) : std::string());
    }
    if (drew) env.err << "Seed: " << seed << "\n";
    return kExitOk;
  }
  const std::string target = request.out ? Absolute(env, *request.out) : EditedReportPath(path);
  SaveReport(target, report, env.files);
  env.out << EscapeControls("Ok. -> " + target) << "\n";
  if (drew) env.out << "Seed: " << seed << "\n";
  return kExitOk;
}

}  // namespace

std::variant<EditRequest, EditHelp, EditRefused> ParseEditArguments(
    const std::vector<std::string>& args) {
  return EditParser(args).Parse();
}

int RunEdit(const std::vector<std::string>& args, Environment& env) {
  const auto parsed = ParseEditArguments(args);
  if (const auto* help = std::get_if<EditHelp>(&parsed)) {
    env.out << help->text << std::flush;
    return kExitOk;
  }
  if (const auto* refused = std::get_if<EditRefused>(&parsed)) {
    env.err << EscapeControls(refused->line) << "\n";
    return kExitUsage;
  }
  try {
    return Edit(std::get<EditRequest>(parsed), env);
  } catch (const std::exception& e) {
    env.err << ErrorLine(e) << "\n";
    return kExitFileError;
  }
}

}  // namespace quarnel::cli
