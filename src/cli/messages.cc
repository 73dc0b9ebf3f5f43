#include "cli/messages.h"

#include <cstdio>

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
  if (const auto* file = dynamic_cast<const FileError*>(&error)) {
    return EscapeControls(FileErrorLine(*file));
  }
  if (const auto* run = dynamic_cast<const RunError*>(&error)) return RunErrorLine(*run);
  if (dynamic_cast<const Error*>(&error) != nullptr) return EscapeControls(error.what());
  return EscapeControls(std::string("quarnel-cli: ") + error.what());
}

std::string EscapeControls(std::string_view text, std::string_view layout) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if ((code < 32 || code == 127) && layout.find(c) == std::string_view::npos) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
      shown += escaped;
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string NameCutNote(std::size_t bytes, std::size_t kept) {
  if (kept >= bytes) return {};
  return "Note: the game name of " + std::to_string(bytes) + " bytes is cut to " +
         std::to_string(kept) + " bytes, as the settings file keeps it";
}

}  // namespace quarnel::cli
