// The command line of find-all: options read with getopt_long, the help and
// version texts (the man page is made from them).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <gleaner/CaseMode.h>

namespace findall {

struct Settings {
  gleaner::CaseMode caseMode = gleaner::CaseMode::exact;
  bool count = false;
  bool onlyMatching = false;
  bool report = false;
  std::optional<std::size_t> maxCount;
  unsigned threads = 0;  // 0: one per core
  std::string pattern;
  std::vector<std::string> files;  // none: standard input; "-" is standard input too
};

// What main does next: search, or leave at once with `exitStatus`.
struct Parsed {
  std::optional<Settings> settings;
  int exitStatus = 0;
};

// Reads argv; prints --help, --version or a usage error itself.
Parsed parseCommandLine(int argc, char** argv);

}  // namespace findall
