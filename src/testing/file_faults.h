// Test helper: faults for ReplaceFile made in one expression, and the message of a call that
// fails at the file boundary.
#pragma once

#include <string>

#include "files/files.h"

namespace quarnel::testing {

// A fresh FileFaults after `set(faults)`, e.g. FaultsWith([](FileFaults& f) { ... }).
template <typename Set>
FileFaults FaultsWith(Set set) {
  FileFaults faults;
  set(faults);
  return faults;
}

// The message of the FileError that `call()` throws, or "" when it returns.
template <typename Call>
std::string FileErrorOf(Call&& call) {
  try {
    call();
  } catch (const FileError& e) {
    return e.what();
  }
  return "";
}

}  // namespace quarnel::testing
