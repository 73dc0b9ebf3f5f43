// quarnel-cli: the command-line generator. It only hands the library the process's streams,
// folder and terminal.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "mapgen/random.h"

namespace {

// The current folder with a trailing "/", or "./" when it cannot be found.
std::string WorkingFolder() {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::current_path(ec);
  if (ec) return std::string("./");
  return (folder / "").string();
}

}  // namespace

int main(int argc, char** argv) {
  quarnel::cli::Environment env{std::cout,          std::cerr,
                                WorkingFolder(),    ::isatty(STDERR_FILENO) == 1,
                                quarnel::FreshSeed, quarnel::RealFileSystem(),
                                &std::cin};
  return quarnel::cli::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc), env);
}
