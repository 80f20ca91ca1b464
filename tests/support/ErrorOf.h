// The message of the EGleaner that a call throws, or "" when it throws none:
// tests compare a search's error with the exact text the library promises.
#pragma once

#include <functional>
#include <string>

#include "gleaner/UGleaner.h"

namespace gleaner::testing {

inline std::string errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const EGleaner& error) {
    return error.what();
  }
  return "";
}

}  // namespace gleaner::testing
