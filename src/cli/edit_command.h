// `quarnel-cli edit`: edits applied to a report in order, through the editor's commands, and
// the edited report saved.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/cli.h"
#include "map/map.h"

namespace quarnel::cli {

// One edit of the command line, as typed (for messages) and read.
struct EditStep {
  enum class Kind { kMove, kDelete, kAdd, kSetOwner };
  Kind kind = Kind::kMove;
  std::string typed;  // "--move 12 40 50"
  std::int32_t number = 0;
  double x = 0, y = 0;
  PlanetKind planetKind = PlanetKind::kNormal;  // --add
  std::optional<double> size, resources;        // --add
  int owner = kUninhabitedOwner;                // --add --owner, --set-owner
  std::optional<std::string> name;              // --add --name (Windows-1251)
};

struct EditRequest {
  std::string report;
  std::vector<EditStep> steps;
  std::optional<std::string> out;  // absent: NAME-edited.rep beside the report; "-": stdout
  bool renumber = false;
  std::optional<std::uint64_t> seed;  // the draws of --add; absent: a fresh one
  double radius = 25;                 // the cluster size the warnings' spacings come from
};

// The arguments after "edit": the request, a text to print (--help), or the one line that
// refuses them.
struct EditHelp {
  std::string text;
};
struct EditRefused {
  std::string line;
};
std::variant<EditRequest, EditHelp, EditRefused> ParseEditArguments(
    const std::vector<std::string>& args);

// Runs `quarnel-cli edit` with the arguments after "edit"; returns the exit code.
int RunEdit(const std::vector<std::string>& args, Environment& env);

}  // namespace quarnel::cli
