#include "cli/messages.h"

#include "files/files.h"
#include "run/run.h"

namespace quarnel::cli {
namespace {

std::string FileErrorLine(const FileError& e) {
  std::string line = e.what();
  // "Stream write error" alone does not say which file.
  if (e.failure() == FileFailure::kWriteFailed) line += ": " + e.path();
  if (!e.reason().empty()) line += ": " + e.reason();
  return line;
}

std::string RunErrorLine(const RunError& e) {
  if (e.refusal() == Refusal::kTooManyPlanets) {
    return "Too many planets: " + std::to_string(e.planned()) + " (at most " +
           std::to_string(kMaxPlanets) + "). Lower the planet counts per race.";
  }
  return e.what();
}

}  // namespace

std::string ErrorLine(const std::exception& error) {
  if (const auto* file = dynamic_cast<const FileError*>(&error)) return FileErrorLine(*file);
  if (const auto* run = dynamic_cast<const RunError*>(&error)) return RunErrorLine(*run);
  if (dynamic_cast<const Error*>(&error) != nullptr) return error.what();
  return std::string("quarnel-cli: ") + error.what();
}

}  // namespace quarnel::cli
