// The patterns of find-all: given with -e, or one a line in a file (-f),
// each with where it came from, for the messages that name it.
#pragma once

#include <string>
#include <vector>

namespace findall {

struct PatternSource {
  std::string text;
  std::string origin;  // "-e PATTERN", or "-f FILE line N"
};

// Appends the lines of `path` ("-": standard input) to `patterns`: a line
// ends at LF, a CR before it is dropped, and a final line break ends the
// last line (no empty pattern after it). Returns false with `error` set
// (the message after "find-all: ") where the file cannot be read or a line
// is empty.
bool readPatternFile(const std::string& path, std::vector<PatternSource>& patterns, std::string& error);

}  // namespace findall
