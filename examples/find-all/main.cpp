// find-all: prints every match of a Gleaner pattern in a file or in standard
// input, one "position;length" line each (1-based byte positions).
//
//   find-all [--case-sensitive] [--report] [--count] [--] PATTERN [FILE]
//
// Exit status: 0 when the search ran (with or without matches), 1 when the
// input cannot be read, 2 for a usage error or a bad pattern.
#include <gleaner/UGleaner.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace {

constexpr int kInputError = 1;
constexpr int kUsageError = 2;

constexpr std::string_view kUsage =
    "usage: find-all [--case-sensitive] [--report] [--count] [--] PATTERN [FILE]\n";

constexpr std::string_view kHelp =
    "Prints every match of PATTERN in FILE (standard input when absent or \"-\"),\n"
    "one \"position;length\" a line.\n"
    "  --case-sensitive  match capitals exactly (the default folds ISO 8859-1 capitals)\n"
    "  --report          print the pattern definition first\n"
    "  --count           print the number of matches instead of the matches\n";

struct Options {
  bool caseSensitive = false;
  bool report = false;
  bool count = false;
  std::string pattern;
  std::optional<std::string> file;  // standard input when absent or "-"
};

// Reads the command line; an empty result means a usage error.
std::optional<Options> parseArguments(int argc, char** argv) {
  Options options;
  int positional = 0;
  bool optionsDone = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!optionsDone && arg.size() > 1 && arg.front() == '-') {
      if (arg == "--") optionsDone = true;
      else if (arg == "--case-sensitive") options.caseSensitive = true;
      else if (arg == "--report") options.report = true;
      else if (arg == "--count") options.count = true;
      else return std::nullopt;
      continue;
    }
    if (positional == 0) options.pattern = arg;
    else if (positional == 1) options.file = std::string(arg);
    else return std::nullopt;
    ++positional;
  }
  if (positional == 0) return std::nullopt;
  return options;
}

// The whole input as bytes, or an empty result after printing why not.
std::optional<std::string> readInput(const std::optional<std::string>& file) {
  std::ostringstream content;
  if (!file || *file == "-") {
    content << std::cin.rdbuf();
    if (std::cin.bad()) {
      std::cerr << "find-all: cannot read standard input\n";
      return std::nullopt;
    }
    return std::move(content).str();
  }
  std::ifstream in(*file, std::ios::binary);
  if (!in) {
    std::cerr << "find-all: cannot open '" << *file << "': " << std::strerror(errno) << "\n";
    return std::nullopt;
  }
  content << in.rdbuf();
  if (in.bad()) {
    std::cerr << "find-all: cannot read '" << *file << "'\n";
    return std::nullopt;
  }
  return std::move(content).str();
}

// The report separates its lines with CR alone; a terminal wants line breaks.
std::string withLineBreaks(std::string report) {
  std::replace(report.begin(), report.end(), '\r', '\n');
  return report;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::cout << kUsage << kHelp;
    return 0;
  }
  const std::optional<Options> options = parseArguments(argc, argv);
  if (!options) {
    std::cerr << kUsage;
    return kUsageError;
  }

  std::optional<gleaner::Matcher> matcher;
  try {
    matcher.emplace(options->pattern, options->caseSensitive);
  } catch (const gleaner::EGleaner& error) {
    std::cerr << error.what() << "\n";
    return kUsageError;
  }

  const std::optional<std::string> text = readInput(options->file);
  if (!text) return kInputError;

  // The report ends its last line itself.
  if (options->report) std::cout << withLineBreaks(matcher->definition());

  try {
    if (options->count) {
      std::int64_t count = 0;
      count = static_cast<std::int64_t>(matcher->count(*text));
      std::cout << count << "\n";
    } else {
      matcher->forEach(*text, [&](const gleaner::Match& match) {
        std::cout << match.offset + 1 << ';' << match.length << '\n';
      });
    }
  } catch (const std::exception& error) {
    std::cerr << "find-all: " << error.what() << "\n";
    return kInputError;
  }
  std::cout.flush();
  return std::cout ? 0 : kInputError;
}
