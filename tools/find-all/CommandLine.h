// The command line of find-all: options read with getopt_long, the help and
// version texts (the man page is made from them).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <gleaner/CaseMode.h>
#include <gleaner/TextMode.h>

#include "PatternList.h"

namespace findall {

// What -i and its kin asked for; -i depends on the locale's character set.
enum class CaseChoice { exact, byLocale, ascii, latin1 };
// How the input is read: as the locale's character set says, or as forced.
enum class TextChoice { byLocale, bytes, utf8 };

// What each file's search prints.
enum class Listing {
  matches,       // every match (the default)
  count,         // -c: the number of matches
  withMatch,     // -l: the names of files with a match
  withoutMatch,  // -L: the names of files without one
  quiet,         // -q: nothing; the first match ends the program
};

// Which files -r and -R search: globs over base names.
struct FileFilter {
  struct Glob {
    std::string pattern;
    bool include;  // --include, else --exclude
  };
  std::vector<Glob> files;            // in the order given
  std::vector<std::string> excludeDirs;
};

// When --color marks the matches.
enum class ColorChoice { never, always, automatic };

struct Settings {
  CaseChoice caseChoice = CaseChoice::exact;
  TextChoice textChoice = TextChoice::byLocale;
  Listing listing = Listing::matches;
  bool onlyMatching = false;
  bool raw = false;
  bool json = false;
  bool lineNumbers = false;
  bool withinLines = false;  // --lines, or implied by the line view and -x
  bool wordBoundaries = false;  // -w
  bool wholeLines = false;      // -x
  // The line view (--show-lines, or implied by -v, -A, -B, -C): each line
  // that holds a match, once, as grep prints it.
  bool showLines = false;
  bool invert = false;  // -v: the lines without a match
  std::optional<std::size_t> before, after;  // -B, -A (-C sets both); unset: no context, no "--"
  ColorChoice color = ColorChoice::never;
  bool binaryAsText = false;  // -a
  bool report = false;
  bool noMessages = false;
  bool nullAfterName = false;
  std::optional<bool> withFileName;  // -H / -h; unset: names when several files or -r
  enum class Recursion { none, followNamed, followAll } recursion = Recursion::none;
  FileFilter filter;
  std::optional<std::size_t> maxCount;
  unsigned threads = 0;  // 0: one per CPU the process may run on
  std::string pattern;  // the one pattern, when there is one
  // Every pattern in the order given; other than one, they are searched as
  // a set, and each match tells its pattern's 1-based number.
  std::vector<PatternSource> patterns;
  bool several() const noexcept { return patterns.size() != 1; }
  std::vector<std::string> files;  // none: standard input (or "." with -r); "-" is standard input
};

// What main does next: search, or leave at once with `exitStatus`.
struct Parsed {
  std::optional<Settings> settings;
  int exitStatus = 0;
};

// Reads argv; prints --help, --version or a usage error itself.
Parsed parseCommandLine(int argc, char** argv);

// The text mode: UTF-8 where the locale's character set is UTF-8, unless
// --bytes or --latin1-fold; --utf8 forces it.
gleaner::TextMode textModeOf(TextChoice choice, bool utf8Locale);

// The case mode of the choice: -i folds Unicode case in UTF-8 mode; in bytes
// mode ISO 8859-1 capitals, or A-Z alone in a UTF-8 locale (so that it never
// matches half of a UTF-8 character).
gleaner::CaseMode caseModeOf(CaseChoice choice, gleaner::TextMode text, bool utf8Locale);

// The CPUs this process may run on (its affinity mask), at least 1.
unsigned usableCpus();

}  // namespace findall
