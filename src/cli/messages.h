// What quarnel-cli says when a command fails: every such line is made here, in English,
// with the path and the system's reason.
#pragma once

#include <exception>
#include <string>

namespace quarnel::cli {

// The line (without its line break) for the error of a failed command: a FileError as
// "Cannot create file <path>: <reason>", "Stream write error: <path>: <reason>",
// "Unable to write to <path>: <reason>", "Cannot read <path>: <reason>"; a RunError over
// the planet limit as "Too many planets: N (at most 1000000). Lower the planet counts per
// race."; any other error of the core as its what(); anything else prefixed "quarnel-cli: ".
std::string ErrorLine(const std::exception& error);

}  // namespace quarnel::cli
