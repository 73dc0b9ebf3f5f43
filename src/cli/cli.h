// quarnel-cli without its process: a command line run against given streams and folder.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "files/files.h"
#include "run/session.h"

namespace quarnel::cli {

// What a command reads and writes besides the files it names.
struct Environment {
  std::ostream& out;  // the result only
  std::ostream& err;  // complaints, notes and the progress bar
  // Relative paths and the default report are taken in this folder (ending in "/").
  std::string workingFolder;
  // A progress bar is drawn on err only when it is a terminal.
  bool errIsTerminal = false;
  // A fresh run seed, for a generate without --seed.
  std::function<std::uint64_t()> freshSeed;
  // Every file the command reads or writes goes through it.
  FileSystem& files;
  // Standard input, which `stats -` reads; none (an empty input) when null.
  std::istream* in = nullptr;
};

// The seed of try k (from 1) of `generate --tries` (the session's TrySeed).
using quarnel::TrySeed;

// Runs the command line (the arguments after the program's name) and returns the process's
// exit code (ExitCode), after flushing env.out: a command whose output could not be written
// ends with kExitFileError. Never throws.
int RunCommandLine(const std::vector<std::string>& args, Environment& env);

}  // namespace quarnel::cli
