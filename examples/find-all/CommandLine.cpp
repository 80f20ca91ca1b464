// --help and --version win wherever they stand, so a first pass looks for
// them with getopt's own messages off; the second pass reads the rest.
#include "CommandLine.h"

#include <getopt.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string_view>

#ifndef FIND_ALL_VERSION
// Must be a quoted string when a build defines it, because the version line joins it to the
// literals on either side at compile time.
#define FIND_ALL_VERSION "unknown"
#endif

namespace findall {
namespace {

// Kept apart from kHelp because a usage error prints this line alone, on standard error, while
// --help prints both on standard output.
constexpr char kUsage[] = "Usage: find-all [OPTION]... PATTERN [FILE]...\n";

constexpr char kHelp[] =
    "Print every match of the Gleaner wildcard PATTERN in each FILE, one\n"
    "\"position;length\" a line: the 1-based byte position of the match and its\n"
    "length in bytes, by position, then length. Every distinct match is listed,\n"
    "overlapping ones included. With no FILE, or when FILE is -, read standard\n"
    "input.\n"
    "\n"
    "Pattern: a byte stands for itself, ? for any one byte, * for any number of\n"
    "bytes; ?[CLASS] and *[CLASS] take one or any number of bytes of the class,\n"
    "a comma-separated list of characters, codes (#65, #$41) and ranges (a-z),\n"
    "after an optional \"$N,\" (exactly N bytes) and \"!,\" (negation).\n"
    "\n"
    "Options:\n"
    "  -i, --ignore-case      fold ISO 8859-1 capitals to small letters in PATTERN\n"
    "                         and input\n"
    "      --ascii-fold       fold only A-Z to a-z; bytes of 128 and above stay,\n"
    "                         so UTF-8 text is safe\n"
    "      --case-sensitive   match capitals exactly (the default)\n"
    "  -c, --count            print only the number of matches of each FILE\n"
    "  -o, --only-matching    print the matched bytes after each match, after a\n"
    "                         colon: \"position;length:bytes\"\n"
    "  -m, --max-count=N      stop after N matches in each FILE\n"
    "  -j, --jobs=N           search with N threads (default: one per core)\n"
    "      --report           print the compiled pattern's definition first\n"
    "      --help             display this help and exit\n"
    "      --version          output version information and exit\n"
    "\n"
    "With more than one FILE, each line begins with the file name and a colon.\n"
    "Files are mapped into memory, not read; a search shows its progress on a\n"
    "terminal for inputs over 64 MiB.\n"
    "\n"
    "Exit status is 0 if a match was found, 1 if none was, and 2 if an error\n"
    "occurred (a bad pattern, an unreadable file or a failed write), even when\n"
    "matches were found.\n";

// Return values for options without a short letter. They start at 256, above any character value,
// so none can equal a letter such as 'c' or the '?' that getopt_long returns for a bad option.
enum LongOnly { kAsciiFold = 256, kCaseSensitive, kReport, kHelpOption, kVersionOption };

// With a null flag pointer, getopt_long returns the last column, so an option that shares a letter
// with its short form reaches the same case. The zero row ends the table. Unambiguous prefixes are
// accepted too ("--rep" is --report), so a new name can make a prefix ambiguous.
const option kOptions[] = {
    {"ignore-case", no_argument, nullptr, 'i'},
    {"ascii-fold", no_argument, nullptr, kAsciiFold},
    {"case-sensitive", no_argument, nullptr, kCaseSensitive},
    {"count", no_argument, nullptr, 'c'},
    {"only-matching", no_argument, nullptr, 'o'},
    {"max-count", required_argument, nullptr, 'm'},
    {"jobs", required_argument, nullptr, 'j'},
    {"report", no_argument, nullptr, kReport},
    {"help", no_argument, nullptr, kHelpOption},
    {"version", no_argument, nullptr, kVersionOption},
    {nullptr, 0, nullptr, 0},
};
// A colon marks a letter that takes an argument. The letters and their arguments have to agree
// with kOptions, since both passes read the two together.
constexpr char kShortOptions[] = "icom:j:";

// An empty problem means getopt has already printed its own message, so only the usage lines
// follow. The result holds no settings and status 2.
Parsed usageError(const std::string& problem = {}) {
  if (!problem.empty()) std::cerr << "find-all: " << problem << "\n";
  std::cerr << kUsage << "Try 'find-all --help' for more information.\n";
  return {std::nullopt, 2};
}

// Accepts only a whole decimal number that fits the type. from_chars skips no blanks and takes no
// plus sign, and for these unsigned types no minus sign. "12" gives 12; "12k" stops before the end
// and fails, as do "", "-1" and an overflowing value.
template <class Number>
bool readNumber(const char* text, Number& value) {
  const char* end = text + std::strlen(text);
  const auto [at, error] = std::from_chars(text, end, value);
  return error == std::errc() && at == end && at != text;
}

// Prints the help or the version when either option appears anywhere.
std::optional<Parsed> helpOrVersion(int argc, char** argv) {
  // Silences the first pass, which would otherwise report a bad option that the second pass
  // reports again, or complain before a --help further along.
  opterr = 0;
  optind = 0;  // glibc: start over, with permutation
  int wanted = 0;
  // Runs to the end past bad options, since getopt_long returns '?' for them and goes on. The
  // first of --help and --version wins. A word taken as an argument, as in "-m --help", or one
  // after "--" does not count as an option.
  for (int c; (c = getopt_long(argc, argv, kShortOptions, kOptions, nullptr)) != -1;)
    if ((c == kHelpOption || c == kVersionOption) && wanted == 0) wanted = c;
  if (wanted == kHelpOption) {
    std::cout << kUsage << kHelp;
  } else if (wanted == kVersionOption) {
    std::cout << "find-all (Gleaner) " FIND_ALL_VERSION "\n";
  } else {
    return std::nullopt;
  }
  // Flushed here so that a failed write, for example to a full disk, shows in the stream state and
  // turns the exit status into 2.
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "find-all: write error: " << std::strerror(errno) << "\n";
    return Parsed{std::nullopt, 2};
  }
  return Parsed{std::nullopt, 0};
}

}  // namespace

Parsed parseCommandLine(int argc, char** argv) {
  // getopt names the program by argv[0]; the messages name it by its name.
  // Each pass gets its own copy, since getopt reorders what it reads.
  char name[] = "find-all";
  // Copies the pointers, not the strings: getopt's reordering leaves the caller's array as it was,
  // and optarg still points into the caller's text.
  std::vector<char*> args(argv, argv + argc);
  if (!args.empty()) args[0] = name;
  std::vector<char*> firstPass = args;
  if (auto early = helpOrVersion(argc, firstPass.data())) return *early;
  argv = args.data();
  opterr = 1;
  optind = 0;
  Settings settings;
  for (int c; (c = getopt_long(argc, argv, kShortOptions, kOptions, nullptr)) != -1;) {
    switch (c) {
      // The three case options overwrite one field, so the last one given wins: "-i
      // --case-sensitive" searches exactly.
      case 'i': settings.caseMode = gleaner::CaseMode::latin1; break;
      case kAsciiFold: settings.caseMode = gleaner::CaseMode::ascii; break;
      case kCaseSensitive: settings.caseMode = gleaner::CaseMode::exact; break;
      case 'c': settings.count = true; break;
      case 'o': settings.onlyMatching = true; break;
      case kReport: settings.report = true; break;
      case 'm': {
        std::size_t n = 0;
        // Zero is allowed here and makes searchInput return at once with no match.
        if (!readNumber(optarg, n)) return usageError("invalid max count '" + std::string(optarg) + "'");
        settings.maxCount = n;
        break;
      }
      case 'j': {
        unsigned n = 0;
        // Zero is refused because in Settings it already means one thread per core, which is what
        // leaving the option out gives.
        if (!readNumber(optarg, n) || n == 0)
          return usageError("invalid number of threads '" + std::string(optarg) + "'");
        settings.threads = n;
        break;
      }
      default:  // getopt has named the option
        return usageError();
    }
  }
  // Permutation has moved the operands behind the options, so optind is now at the first of them:
  // the pattern, then the files. For "a.txt -c b.txt" the pattern is "a.txt" and the one file is
  // "b.txt".
  if (optind >= argc) return usageError("no pattern given");
  settings.pattern = argv[optind++];
  for (; optind < argc; ++optind) settings.files.emplace_back(argv[optind]);
  return {std::move(settings), 0};
}

}  // namespace findall
