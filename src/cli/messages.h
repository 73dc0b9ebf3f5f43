// What quarnel-cli says when a command fails: every such line is made here, in English,
// with the path and the system's reason; and how any text it shows is kept from acting on a
// terminal.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

namespace quarnel::cli {

// The line (without its line break) for the error of a failed command: a FileError as
// "Cannot create file <path>: <reason>", "Stream write error: <path>: <reason>",
// "Unable to write to <path>: <reason>", "Cannot read <path>: <reason>"; a RunError over
// the planet limit as "Too many planets: N (at most 1000000). Lower the planet counts per
// race."; any other error of the core as its what(); anything else prefixed "quarnel-cli: ".
// Control characters escaped as "\x1B".
std::string ErrorLine(const std::exception& error);

// text with each control character (bytes 0 to 31 and 127) written as "\x" and two
// hexadecimal digits, so that a name read from a file cannot move the cursor, recolour or
// clear a terminal; the characters of `layout` (the line breaks and tabs of a table) stay.
std::string EscapeControls(std::string_view text, std::string_view layout = {});

// The note for a game name of `bytes` bytes that the settings file keeps only `kept` of;
// empty when nothing was cut.
std::string NameCutNote(std::size_t bytes, std::size_t kept);

}  // namespace quarnel::cli
