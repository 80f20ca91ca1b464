// --help and --version win wherever they stand, so a first pass looks for
// them with getopt's own messages off; the second pass reads the rest.
#include "CommandLine.h"

#include <getopt.h>
#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string_view>

#ifndef FIND_ALL_VERSION
// Must be a string literal when the build defines it, since the version message joins it to its
// neighbours by literal concatenation.
#define FIND_ALL_VERSION "unknown"
#endif

namespace findall {
namespace {

// Shared by --help, which prints it on standard output, and by usageError, which prints it on
// standard error.
constexpr char kUsage[] = "Usage: find-all [OPTION]... PATTERN [FILE]...\n";

// Nothing ties this text to kOptions, kShortOptions or the switch in parseCommandLine, so a change
// to an option has to be made in each of them by hand.
constexpr char kHelp[] =
    "Print every match of the Gleaner wildcard PATTERN in each FILE, one\n"
    "\"position;length\" a line: the 1-based byte position of the match and its\n"
    "length in bytes, by position, then length. Every distinct match is listed,\n"
    "overlapping ones included. With --show-lines, print the lines that hold a\n"
    "match instead, as grep does. With no FILE, or when FILE is -, read standard\n"
    "input (with -r and no FILE, the working directory).\n"
    "\n"
    "Pattern: a byte stands for itself, ? for any one byte, * for any number of\n"
    "bytes; ?[CLASS] and *[CLASS] take one or any number of bytes of the class,\n"
    "a comma-separated list of characters, codes (#65, #$41) and ranges (a-z),\n"
    "after an optional \"$N,\" (exactly N bytes) and \"!,\" (negation).\n"
    "In a UTF-8 locale (or with --utf8) the pattern and input are read as UTF-8:\n"
    "? is one character, * any run of whole characters, $N counts characters,\n"
    "classes hold characters and #N is the code point N; a byte of no valid\n"
    "sequence is one character that only ?, * and negated classes match.\n"
    "Positions and lengths stay in bytes.\n"
    "\n"
    "Matching:\n"
    "  -e, --regexp=PATTERN   search for PATTERN (one that starts with -, say);\n"
    "                         every operand is then a FILE; may be repeated\n"
    "  -f, --file=FILE        search for the patterns of FILE, one a line (CR LF\n"
    "                         taken); with two patterns or more, each match line\n"
    "                         gains the pattern's number: POSITION;LENGTH;N\n"
    "  -i, --ignore-case      fold case in PATTERN and input: Unicode simple case\n"
    "                         folding in UTF-8 mode; in bytes mode ISO 8859-1\n"
    "                         capitals, or A-Z alone in a UTF-8 locale (so UTF-8\n"
    "                         text stays whole)\n"
    "      --latin1-fold      fold ISO 8859-1 capitals as bytes (implies --bytes)\n"
    "      --ascii-fold       fold A-Z alone, in either mode\n"
    "      --bytes            read PATTERN and input as bytes: ? is one byte\n"
    "      --utf8             read PATTERN and input as UTF-8: ? is one character\n"
    "      --case-sensitive   match capitals exactly (the default)\n"
    "      --lines            keep every match within one line: ?, * and classes\n"
    "                         do not match a line feed, and a CR before it counts\n"
    "                         as part of the line ending\n"
    "  -w, --word-regexp      keep the matches that stand at word boundaries: the\n"
    "                         byte before and the byte after each are no letter,\n"
    "                         digit or _ (ASCII; UTF-8 characters in a UTF-8\n"
    "                         locale), or the start or end of the input\n"
    "  -x, --line-regexp      keep the matches that are whole lines (implies\n"
    "                         --lines)\n"
    "\n"
    "Output:\n"
    "  -c, --count            print only the number of matches of each FILE (of\n"
    "                         lines, in the line view)\n"
    "  -l, --files-with-matches  print only the names of FILEs with a match\n"
    "  -L, --files-without-match  print only the names of FILEs without one\n"
    "  -q, --quiet, --silent  print nothing; exit 0 at the first match\n"
    "  -o, --only-matching    print the matched bytes after each match, after a\n"
    "                         colon: \"position;length:bytes\", with bytes below 32,\n"
    "                         127 and \\ escaped (\\n \\r \\t \\\\ \\xHH): one match a line\n"
    "      --raw              as -o, but print the matched bytes as they are\n"
    "  -n, --line-number      print \"line:column\" (1-based) of each match's start\n"
    "                         in place of its byte position\n"
    "      --json             print one JSON object a line: {\"file\", \"position\",\n"
    "                         \"length\", \"text\"} (\"base64\" in place of \"text\" when\n"
    "                         the bytes are not UTF-8), then a summary {\"files\",\n"
    "                         \"matches\", \"bytes\"}; with -c {\"file\", \"count\"}\n"
    "  -m, --max-count=N      stop reading a FILE after N matches (N lines, in the\n"
    "                         line view)\n"
    "  -H, --with-filename    begin each line with the file name\n"
    "  -h, --no-filename      never print file names\n"
    "  -Z, --null             print a zero byte after each file name in place of\n"
    "                         the colon or line break\n"
    "  -s, --no-messages      say nothing about missing or unreadable files\n"
    "      --report           print the compiled pattern's definition first\n"
    "\n"
    "Line view (as grep prints lines; implies --lines; not with -o or --json):\n"
    "      --show-lines       print each line that holds a match, once, after the\n"
    "                         file name and, with -n, the line number\n"
    "  -v, --invert-match     print the lines without a match (implies --show-lines)\n"
    "  -A, --after-context=N  print N lines after each printed line\n"
    "  -B, --before-context=N  print N lines before each printed line\n"
    "  -C, --context=N        print N lines before and after (-A, -B and -C imply\n"
    "                         --show-lines; \"--\" stands between groups of lines)\n"
    "      --color[=WHEN], --colour[=WHEN]\n"
    "                         in the line view, mark every byte a match covers,\n"
    "                         and the names, numbers and separators, in grep's\n"
    "                         colours; WHEN is never (the default), always, or\n"
    "                         auto (when the output is a terminal); implies --lines\n"
    "  -a, --text             print the lines of a binary file (one with a zero\n"
    "                         byte in its first 32 KiB) as they are, in place of\n"
    "                         \"FILE: binary file matches\" on standard error\n"
    "\n"
    "Folders:\n"
    "  -r, --recursive        search the files in each folder, and below; symbolic\n"
    "                         links only when named on the command line\n"
    "  -R, --dereference-recursive  as -r, following every symbolic link\n"
    "      --include=GLOB     search only files whose base name matches GLOB\n"
    "      --exclude=GLOB     skip files whose base name matches GLOB\n"
    "      --exclude-dir=GLOB\n"
    "                         skip folders whose base name matches GLOB\n"
    "  -j, --jobs=N           search with N threads (default: one per CPU this\n"
    "                         process may run on; at most 4 per CPU)\n"
    "      --help             display this help and exit\n"
    "      --version          output version information and exit\n"
    "\n"
    "File names begin the lines when there is more than one FILE, or with -r.\n"
    "Folders are searched in the order of their names. Files are mapped into\n"
    "memory; standard input, pipes and files whose size reads 0 (/proc) are read\n"
    "as they arrive. When the matches have a bounded length (no * without $N),\n"
    "each is printed as soon as it is known, from a window of bounded size;\n"
    "otherwise, unless --lines, the input is kept in a temporary file in $TMPDIR\n"
    "and searched as it grows: -q, -l, -L and -c -m N end at enough matches, and\n"
    "a match is printed once no earlier start may still have a match to come\n"
    "(the file keeps the input from the earliest such start on). Several\n"
    "patterns read a stream the same way. A search shows its progress on a\n"
    "terminal for inputs over 64 MiB.\n"
    "\n"
    "Exit status is 0 if a match was found, 1 if none was, and 2 if an error\n"
    "occurred (a bad pattern, an unreadable file or a failed write), even when\n"
    "matches were found, unless -q found one. A closed output pipe ends the\n"
    "program quietly.\n";

// Values for long options that have no letter. They start at 256, above the character codes that
// getopt_long returns for short options, so the two kinds can share one switch.
enum LongOnly {
  kAsciiFold = 256,
  kLatin1Fold,
  kCaseSensitive,
  kLines,
  kRaw,
  kJson,
  kInclude,
  kExclude,
  kExcludeDir,
  kReport,
  kShowLines,
  kColor,
  kHelpOption,
  kVersionOption,
  kBytes,
  kUtf8
};

// With a null flag, getopt_long returns the last field, so a long option that names a letter runs
// the same case as the short one, and spellings such as --color and --colour share a value. The
// zero entry ends the table and must stay last.
const option kOptions[] = {
    {"regexp", required_argument, nullptr, 'e'},
    {"file", required_argument, nullptr, 'f'},
    {"ignore-case", no_argument, nullptr, 'i'},
    {"latin1-fold", no_argument, nullptr, kLatin1Fold},
    {"ascii-fold", no_argument, nullptr, kAsciiFold},
    {"case-sensitive", no_argument, nullptr, kCaseSensitive},
    {"bytes", no_argument, nullptr, kBytes},
    {"utf8", no_argument, nullptr, kUtf8},
    {"lines", no_argument, nullptr, kLines},
    {"word-regexp", no_argument, nullptr, 'w'},
    {"line-regexp", no_argument, nullptr, 'x'},
    {"show-lines", no_argument, nullptr, kShowLines},
    {"invert-match", no_argument, nullptr, 'v'},
    {"after-context", required_argument, nullptr, 'A'},
    {"before-context", required_argument, nullptr, 'B'},
    {"context", required_argument, nullptr, 'C'},
    {"color", optional_argument, nullptr, kColor},
    {"colour", optional_argument, nullptr, kColor},
    {"text", no_argument, nullptr, 'a'},
    {"count", no_argument, nullptr, 'c'},
    {"files-with-matches", no_argument, nullptr, 'l'},
    {"files-without-match", no_argument, nullptr, 'L'},
    {"quiet", no_argument, nullptr, 'q'},
    {"silent", no_argument, nullptr, 'q'},
    {"only-matching", no_argument, nullptr, 'o'},
    {"raw", no_argument, nullptr, kRaw},
    {"json", no_argument, nullptr, kJson},
    {"line-number", no_argument, nullptr, 'n'},
    {"max-count", required_argument, nullptr, 'm'},
    {"with-filename", no_argument, nullptr, 'H'},
    {"no-filename", no_argument, nullptr, 'h'},
    {"null", no_argument, nullptr, 'Z'},
    {"no-messages", no_argument, nullptr, 's'},
    {"recursive", no_argument, nullptr, 'r'},
    {"dereference-recursive", no_argument, nullptr, 'R'},
    {"include", required_argument, nullptr, kInclude},
    {"exclude", required_argument, nullptr, kExclude},
    {"exclude-dir", required_argument, nullptr, kExcludeDir},
    {"jobs", required_argument, nullptr, 'j'},
    {"report", no_argument, nullptr, kReport},
    {"help", no_argument, nullptr, kHelpOption},
    {"version", no_argument, nullptr, kVersionOption},
    {nullptr, 0, nullptr, 0},
};
// A colon marks a letter that takes an argument and has to agree with required_argument in
// kOptions. No leading + or - is given, so options may also follow operands.
constexpr char kShortOptions[] = "e:f:iclLqonm:HhZsrRj:wxvA:B:C:a";

// The result for a malformed command line: no settings and exit status 2. `problem` stays empty
// when getopt has already printed its own message, so that just the usage lines follow.
Parsed usageError(const std::string& problem = {}) {
  if (!problem.empty()) std::cerr << "find-all: " << problem << "\n";
  std::cerr << kUsage << "Try 'find-all --help' for more information.\n";
  return {std::nullopt, 2};
}

// Accepts a text that is a number from end to end. "12k" fails because parsing stops at the k, and
// an empty text or a value too large for Number fails too. from_chars skips no leading spaces and
// takes no plus sign, and on failure `value` keeps what it held.
template <class Number>
bool readNumber(const char* text, Number& value) {
  const char* end = text + std::strlen(text);
  const auto [at, error] = std::from_chars(text, end, value);
  return error == std::errc() && at == end && at != text;
}

// A number of threads, 1 or more: more than 4 a CPU, however many digits,
// are taken as 4 a CPU, as the library takes them.
std::optional<unsigned> readThreads(const char* text) {
  const char* end = text + std::strlen(text);
  std::uintmax_t n = 0;
  const auto [at, error] = std::from_chars(text, end, n);
  // On overflow from_chars still moves past all the digits but leaves n at 0. The end check
  // therefore still refuses a long number with letters after it, and the test for zero must leave
  // this case out.
  const bool tooLarge = error == std::errc::result_out_of_range;
  if (at != end || at == text || (error != std::errc() && !tooLarge) || (!tooLarge && n == 0)) return std::nullopt;
  const unsigned most = 4 * usableCpus();
  // The comparison is made in the wide type before the cast, so the cast cannot cut off digits.
  // With 8 usable CPUs `most` is 32: "7" gives 7, while "40" and a number of thirty digits give
  // 32.
  return !tooLarge && n < most ? static_cast<unsigned>(n) : most;
}

// Takes the synonyms that grep takes for each choice. The comparison is exact, so "Always" gives
// nullopt, which the caller reports as an invalid argument.
std::optional<ColorChoice> colorChoiceOf(std::string_view when) {
  if (when == "always" || when == "yes" || when == "force") return ColorChoice::always;
  if (when == "never" || when == "no" || when == "none") return ColorChoice::never;
  if (when == "auto" || when == "tty" || when == "if-tty") return ColorChoice::automatic;
  return std::nullopt;
}

// Prints the help or the version when either option appears anywhere.
std::optional<Parsed> helpOrVersion(int argc, char** argv) {
  // This pass would otherwise report a bad option that the second pass reports again.
  opterr = 0;
  optind = 0;  // glibc: start over, with permutation
  int wanted = 0;
  // Using the same tables as the second pass keeps an option's argument from being taken for an
  // option: in "-e --help" the second word is a pattern. The first of the two options wins, so
  // "--version --help" prints the version. Unknown options are passed over here.
  for (int c; (c = getopt_long(argc, argv, kShortOptions, kOptions, nullptr)) != -1;)
    if ((c == kHelpOption || c == kVersionOption) && wanted == 0) wanted = c;
  if (wanted == kHelpOption) {
    std::cout << kUsage << kHelp;
  } else if (wanted == kVersionOption) {
    std::cout << "find-all (Gleaner) " FIND_ALL_VERSION "\n";
  } else {
    return std::nullopt;
  }
  // Output may still sit in the buffer, so a failed write, as on a full disk, shows only after the
  // flush. It then turns the exit status from 0 to 2.
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "find-all: write error: " << std::strerror(errno) << "\n";
    return Parsed{std::nullopt, 2};
  }
  return Parsed{std::nullopt, 0};
}

}  // namespace

// Returns settings with status 0, or no settings and the status to exit with, the help or the
// message having been printed by then. Options are gathered first; the checks that combine several
// of them wait until the loop has ended, so they do not depend on the order of the options.
Parsed parseCommandLine(int argc, char** argv) {
  // getopt names the program by argv[0]; the messages name it by its name.
  // Each pass gets its own copy, since getopt reorders what it reads.
  char name[] = "find-all";
  std::vector<char*> args(argv, argv + argc);
  if (!args.empty()) args[0] = name;
  std::vector<char*> firstPass = args;
  if (auto early = helpOrVersion(argc, firstPass.data())) return *early;
  // From here argv is the copy that getopt permutes. After the loop the operands stand together
  // from optind on, wherever they were written.
  argv = args.data();
  opterr = 1;
  optind = 0;
  Settings settings;
  // Without this flag the first operand would be taken as the pattern even after -e.
  bool patternsGiven = false;  // by -e or -f: every operand is then a file
  // Remembered here and judged at the end, since whether the input is standard input too depends
  // on operands not yet read.
  bool patternsFromStandardInput = false;
  // The first option that asked for the line view, and the last that
  // asked for what it cannot print, for the message that refuses both.
  std::string lineViewBy, refusedBy;
  // Kept apart until the loop ends so that the specific options can win over -C in either order.
  // An empty optional means not given, which differs from a given 0.
  std::optional<std::size_t> after, before, context;
  // Keeps the option that came first: with "-v -A 2" the message names -v.
  const auto showLinesBy = [&](const std::string& option) {
    if (!settings.showLines) lineViewBy = option;
    settings.showLines = true;
  };
  for (int c; (c = getopt_long(argc, argv, kShortOptions, kOptions, nullptr)) != -1;) {
    switch (c) {
      case 'e':
        patternsGiven = true;
        // The second string keeps the -e in front, while a pattern given as an operand has the
        // same text in both.
        settings.patterns.push_back({optarg, "-e " + std::string(optarg)});
        break;
      case 'f': {
        patternsGiven = true;
        patternsFromStandardInput = patternsFromStandardInput || std::string_view(optarg) == "-";
        std::string problem;
        // The file is read at once, while the options are still being parsed. A failure ends the
        // program with status 2 but without the usage lines.
        if (!readPatternFile(optarg, settings.patterns, problem)) {
          std::cerr << "find-all: " << problem << "\n";
          return {std::nullopt, 2};
        }
        break;
      }
      // The actual folding is settled later by caseModeOf, once the text mode is known. The case
      // options share one field, so the last one given wins: "-i --case-sensitive" matches
      // exactly.
      case 'i': settings.caseChoice = CaseChoice::byLocale; break;
      case kLatin1Fold:
        settings.caseChoice = CaseChoice::latin1;
        settings.textChoice = TextChoice::bytes;
        break;
      case kBytes: settings.textChoice = TextChoice::bytes; break;
      case kUtf8: settings.textChoice = TextChoice::utf8; break;
      case kAsciiFold: settings.caseChoice = CaseChoice::ascii; break;
      case kCaseSensitive: settings.caseChoice = CaseChoice::exact; break;
      case kLines: settings.withinLines = true; break;
      // These four share one field, so the last one wins: "-c -l" lists names and not counts.
      case 'c': settings.listing = Listing::count; break;
      case 'l': settings.listing = Listing::withMatch; break;
      case 'L': settings.listing = Listing::withoutMatch; break;
      case 'q': settings.listing = Listing::quiet; break;
      // Both -o and --raw set the two fields, so the later one decides whether bytes are escaped.
      case 'o': settings.onlyMatching = true; settings.raw = false; refusedBy = "-o"; break;
      case kRaw: settings.onlyMatching = true; settings.raw = true; refusedBy = "--raw"; break;
      case kJson: settings.json = true; refusedBy = "--json"; break;
      case 'w': settings.wordBoundaries = true; break;
      case 'x': settings.wholeLines = true; break;
      case kShowLines: showLinesBy("--show-lines"); break;
      case 'v': settings.invert = true; showLinesBy("-v"); break;
      case 'a': settings.binaryAsText = true; break;
      case 'A':
      case 'B':
      case 'C': {
        std::size_t n = 0;
        if (!readNumber(optarg, n)) return usageError("invalid context length '" + std::string(optarg) + "'");
        // As grep's: -A and -B win over -C wherever they stand.
        if (c == 'A') after = n;
        else if (c == 'B') before = n;
        else context = n;
        showLinesBy(std::string("-") + static_cast<char>(c));
        break;
      }
      // The argument is optional, so getopt takes it only when joined by =, as in --color=never.
      // In "--color never" the second word is an operand, and the choice is auto.
      case kColor: {
        const auto choice = colorChoiceOf(optarg ? optarg : "auto");
        // Here optarg cannot be null: a missing argument was replaced by "auto", which
        // colorChoiceOf knows.
        if (!choice) return usageError("invalid argument '" + std::string(optarg) + "' for '--color'");
        settings.color = *choice;
        break;
      }
      case 'n': settings.lineNumbers = true; break;
      case 'H': settings.withFileName = true; break;
      case 'h': settings.withFileName = false; break;
      case 'Z': settings.nullAfterName = true; break;
      case 's': settings.noMessages = true; break;
      // One field holds the kind of recursion, so the later of -r and -R decides whether links
      // below the named folders are followed.
      case 'r': settings.recursion = Settings::Recursion::followNamed; break;
      case 'R': settings.recursion = Settings::Recursion::followAll; break;
      // Include and exclude globs go into one list in the order given, told apart by the flag;
      // folder globs have a list of their own.
      case kInclude: settings.filter.files.push_back({optarg, true}); break;
      case kExclude: settings.filter.files.push_back({optarg, false}); break;
      case kExcludeDir: settings.filter.excludeDirs.emplace_back(optarg); break;
      case kReport: settings.report = true; break;
      case 'm': {
        std::size_t n = 0;
        // Zero is a valid count here, unlike for -j, where readThreads refuses it.
        if (!readNumber(optarg, n)) return usageError("invalid max count '" + std::string(optarg) + "'");
        settings.maxCount = n;
        break;
      }
      case 'j': {
        const std::optional<unsigned> n = readThreads(optarg);
        if (!n) return usageError("invalid number of threads '" + std::string(optarg) + "'");
        settings.threads = *n;
        break;
      }
      default:  // getopt has named the option
        return usageError();
    }
  }
  // With no -e or -f the first operand is the pattern, and stepping optind past it leaves the
  // files. In "find-all x -n f" the pattern is x and the one file is f.
  if (!patternsGiven) {
    if (optind >= argc) return usageError("no pattern given");
    settings.patterns.push_back({argv[optind], argv[optind]});
    ++optind;
  }
  // Runs after both ways of giving a pattern, so -e '' and an empty operand get the same message.
  for (const PatternSource& pattern : settings.patterns) {
    if (pattern.text.empty()) {
      std::cerr << "find-all: the pattern is empty: a match is at least one byte long\n";
      return {std::nullopt, 2};
    }
  }
  // With "-A 1 -C 3" one line follows and three precede. With none of the three options both stay
  // empty.
  settings.after = after ? after : context;
  settings.before = before ? before : context;
  // Needs the whole command line: "-o -A 2" and "-A 2 -o" both give "-o cannot be used with -A".
  if (settings.showLines && !refusedBy.empty())
    return usageError(refusedBy + " cannot be used with " + lineViewBy);
  // Each of these works on lines, which no match may cross.
  if (settings.showLines || settings.wholeLines || settings.color != ColorChoice::never)
    settings.withinLines = true;
  // A file named - is stored as it stands; the check for -f - below looks for that name.
  for (; optind < argc; ++optind) settings.files.emplace_back(argv[optind]);
  // A lone pattern is also copied into `pattern`; with several, that field is left as it was and
  // --report is refused.
  if (settings.several()) {
    if (settings.report) return usageError("--report cannot be used with several patterns");
  } else {
    settings.pattern = settings.patterns.front().text;
  }
  // Patterns read with -f - have already used up standard input. The input is standard input too
  // when a file is named -, or when no file is given without recursion. With -r and no file the
  // working directory is searched, so that combination passes.
  if (patternsFromStandardInput) {
    const bool inputIsStandard =
        (settings.files.empty() && settings.recursion == Settings::Recursion::none) ||
        std::find(settings.files.begin(), settings.files.end(), "-") != settings.files.end();
    if (inputIsStandard) return usageError("-f - cannot be used while the input is standard input too");
  }
  return {std::move(settings), 0};
}

// An explicit choice wins; the locale decides only for byLocale, which leaves the switch.
gleaner::TextMode textModeOf(TextChoice choice, bool utf8Locale) {
  switch (choice) {
    case TextChoice::bytes: return gleaner::TextMode::bytes;
    case TextChoice::utf8: return gleaner::TextMode::utf8;
    case TextChoice::byLocale: break;
  }
  return utf8Locale ? gleaner::TextMode::utf8 : gleaner::TextMode::bytes;
}

// Takes the text mode already settled by textModeOf, so that has to be called first. The text mode
// and the locale matter for byLocale alone; the other choices map straight to their mode.
gleaner::CaseMode caseModeOf(CaseChoice choice, gleaner::TextMode text, bool utf8Locale) {
  switch (choice) {
    case CaseChoice::exact: return gleaner::CaseMode::exact;
    case CaseChoice::ascii: return gleaner::CaseMode::ascii;
    case CaseChoice::latin1: return gleaner::CaseMode::latin1;
    case CaseChoice::byLocale: break;
  }
  if (text == gleaner::TextMode::utf8) return gleaner::CaseMode::unicode;
  // In a UTF-8 locale bytes mode folds A-Z alone, because Latin-1 folding would change bytes
  // inside UTF-8 characters: C3, the first byte of "é", is a capital in ISO 8859-1 and would
  // become E3.
  return utf8Locale ? gleaner::CaseMode::ascii : gleaner::CaseMode::latin1;
}

// Counts the CPUs in the affinity mask and not those installed, so a process bound to 2 CPUs gets
// 2, and readThreads then allows 8 threads. The result is at least 1 even when the mask cannot be
// read, as when the system's mask is larger than cpu_set_t, so the thread limit cannot become 0.
unsigned usableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int n = CPU_COUNT(&set);
  return n > 0 ? static_cast<unsigned>(n) : 1;
}

}  // namespace findall
