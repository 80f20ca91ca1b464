/*
 * Turns a pattern file into one PatternSource a line. The file is first read whole into memory,
 * then cut at its line feeds, and each pattern's origin carries its line number, counted from 1.
 * An empty line stops the reading at once, and the patterns of the lines before it stay in the
 * caller's vector.
 */
#include "PatternList.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace findall {

namespace {

bool readWhole(const std::string& path, std::string& text, std::string& error) {
  const bool standardInput = path == "-";
  // Standard input is not ours to close, so its deleter does nothing.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(standardInput ? stdin : std::fopen(path.c_str(), "rb"),
                                                       standardInput ? [](std::FILE*) { return 0; } : &std::fclose);
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  char buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) text.append(buffer, n);
  if (std::ferror(file.get())) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

bool readPatternFile(const std::string& path, std::vector<PatternSource>& patterns, std::string& error) {
  std::string text;
  if (!readWhole(path, text, error)) return false;
  const std::string name = path == "-" ? "(standard input)" : path;
  std::size_t line = 0;
  for (std::size_t at = 0; at < text.size();) {
    ++line;
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string pattern = text.substr(at, end - at);
    if (!pattern.empty() && pattern.back() == '\r') pattern.pop_back();
    if (pattern.empty()) {
      error = name + ": line " + std::to_string(line) + " is empty: a pattern is at least one byte long";
      return false;
    }
    patterns.push_back({std::move(pattern), "-f " + name + " line " + std::to_string(line)});
    // Steps past the line feed: for "a\nb\n" it runs 0, 2, 4, and 4 is the size, so no empty third
    // line is seen.
    at = end + 1;
  }
  return true;
}

}  // namespace findall
