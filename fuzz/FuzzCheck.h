// A failed property in a fuzz target: print what was expected and abort, so
// that libFuzzer keeps the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace gleaner::fuzz {

// What the target was doing, printed with a failure.
inline std::string& context() {
  static std::string text;
  return text;
}

[[noreturn]] inline void fail(std::string_view what) {
  std::fprintf(stderr, "fuzz property failed: %.*s\n%s\n", static_cast<int>(what.size()),
               what.data(), context().c_str());
  std::abort();
}

inline void check(bool holds, const char* what) {
  if (!holds) fail(what);
}
inline void check(bool holds, const std::string& what) {
  if (!holds) fail(what);
}

}  // namespace gleaner::fuzz
