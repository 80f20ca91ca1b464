// find-all: prints every match of a Gleaner pattern in files, folders or
// standard input, one "position;length" line each (1-based byte positions),
// as a grep user expects of a search tool: exit status 0 (matches), 1 (none)
// or 2 (an error, always with a message unless -s).
#include <gleaner/UGleaner.h>

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "CommandLine.h"
#include "Escaping.h"
#include "FileWalk.h"
#include "Input.h"
#include "LineSearch.h"
#include "LineView.h"
#include "MatchBounds.h"
#include "MatchSink.h"
#include "Output.h"
#include "PatternSetSearch.h"
#include "Progress.h"
#include "Search.h"

namespace {

void complain(const std::string& text) { std::cerr << "find-all: " << text << std::endl; }

// `origin`: where the pattern came from, where there are several.
void complainAboutPattern(const gleaner::EGleaner& error, const std::string& origin = {}) {
  const std::string reason = error.reason().empty() ? error.what() : error.reason();
  const std::string which = origin.empty() ? "" : " (" + origin + ")";
  // Only an offset above 0 is printed as a position; at 0 the message goes without one.
  if (error.offset() > 0)
    complain("invalid pattern at " + std::to_string(error.offset()) + which + ": " + reason);
  else
    complain("invalid pattern" + which + ": " + reason);
}

// The report separates its lines with CR alone; a terminal wants line breaks.
std::string withLineBreaks(std::string report) {
  for (char& c : report)
    if (c == '\r') c = '\n';
  return report;
}

bool utf8Locale() {
  // Must come before nl_langinfo: until the locale is taken from the environment, a program runs
  // in the "C" locale, whose character set would be reported instead.
  std::setlocale(LC_ALL, "");
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// --color=auto: a terminal that shows colours.
bool colorWanted(findall::ColorChoice choice) {
  // Any choice but automatic is answered without a look at the terminal.
  if (choice != findall::ColorChoice::automatic) return choice == findall::ColorChoice::always;
  const char* term = std::getenv("TERM");
  return isatty(STDOUT_FILENO) && term && std::strcmp(term, "dumb") != 0;
}

// Thrown when -q has found a match: nothing more to do.
struct Found {};

}  // namespace

// Compiles the patterns into either a Matcher or a MatcherSet, then lets FileWalk call searchFile
// for the inputs. searchFile adds to the totals and to matched and failed, from which the exit
// status is made at the end. An error in one input does not stop the others; a failed write or a
// -q match leaves the walk by an exception.
int main(int argc, char** argv) {
  // A closed output ends the program as it ends grep: by SIGPIPE, quietly.
  std::signal(SIGPIPE, SIG_DFL);
  const bool utf8 = utf8Locale();
  findall::reportTruncatedInputs();
  const findall::Parsed parsed = findall::parseCommandLine(argc, argv);
  if (!parsed.settings) return parsed.exitStatus;
  const findall::Settings& settings = *parsed.settings;

  findall::Progress progress;
  findall::ProgressBase progressBase;
  gleaner::MatchOptions options;
  options.text = findall::textModeOf(settings.textChoice, utf8);
  options.caseMode = findall::caseModeOf(settings.caseChoice, options.text, utf8);
  options.threads = settings.threads ? settings.threads : findall::usableCpus();
  options.withinLines = settings.withinLines;
  // Called during a search with a count from the start of the text being searched, so the offset
  // of that text is added: 1 MiB into a window that starts at 16 MiB is shown as 17 MiB. It holds
  // references, so progress and progressBase must outlive the matchers.
  options.progress = [&](std::size_t done) { progress.update(progressBase.offset + done); };
  std::optional<gleaner::Matcher> matcher;
  std::optional<gleaner::MatcherSet> set;
  try {
    if (settings.several()) {
      std::vector<std::string_view> patterns;
      // The views point into settings.patterns, which stays unchanged until main returns. Their
      // order must be kept too, as an error's patternIndex is looked up in the same list.
      for (const findall::PatternSource& pattern : settings.patterns) patterns.push_back(pattern.text);
      set.emplace(patterns, options);
    } else {
      matcher.emplace(settings.pattern, options);
    }
  } catch (const gleaner::EGleaner& error) {
    // A lone pattern from the command line is named as before; one read
    // from a file is named by its line.
    const auto index = error.patternIndex();
    // An error without an index is taken to be about the first pattern, so the list must hold at
    // least one.
    const std::string& origin = settings.patterns[index.value_or(0)].origin;
    complainAboutPattern(error, index || origin.starts_with("-f ") ? origin : std::string());
    return 2;
  }

  findall::Output out;
  // The other listings notice a reader that has gone at their next write.
  if (settings.listing == findall::Listing::matches) findall::Output::endWhenReaderCloses();
  const findall::MatchBounds bounds(settings.wordBoundaries, settings.wholeLines,
                                    options.text == gleaner::TextMode::utf8);
  // Filled only for a lone pattern; a set gets its own context in searchFile. So searchFile must
  // ask for set before it uses this one.
  std::optional<findall::SearchContext> context;
  if (matcher)
    context.emplace(findall::SearchContext{*matcher, settings.withinLines, out, progressBase,
                                           bounds.active() ? findall::MatchBounds::kReach : 0});
  const bool color = settings.showLines && colorWanted(settings.color);
  findall::LineViewRun lineViewRun;
  // Unless the settings say either way, names appear with more than one file or with recursion:
  // one file searched alone prints bare positions.
  const bool names = settings.withFileName.value_or(
      settings.files.size() > 1 || settings.recursion != findall::Settings::Recursion::none);
  const char afterName = settings.nullAfterName ? '\0' : ':';
  bool matched = false;
  bool failed = false;
  std::uint64_t files = 0, matches = 0, bytes = 0;

  const auto fileError = [&](const std::string& name, const std::string& reason) {
    // Set before the test for -s, which silences the message but leaves the exit status at 2.
    failed = true;
    if (settings.noMessages) return;
    // The matches found so far go out first, so that on a shared terminal the message comes after
    // them.
    out.flush();
    complain(name + ": " + reason);
  };
  // A name alone: -l, -L.
  const auto putName = [&](const std::string& name) {
    if (settings.json) {
      std::string line = "{";
      findall::appendJsonFile(line, name);
      out.put(line + "}\n");
    } else {
      out.put(name);
      out.put(settings.nullAfterName ? '\0' : '\n');
    }
  };

  // Searches one input and adds it to the totals. An input that fails returns early and is missing
  // from files, matches and bytes, though matches already handed to out stay printed. WriteError
  // and Found are not caught here, so that they end the whole walk.
  const auto searchFile = [&](const std::string& file) {
    const std::string name = file == "-" ? "(standard input)" : file;
    std::string error;
    const std::unique_ptr<findall::Input> input = findall::Input::open(file, error);
    if (!input) return fileError(name, error);
    findall::MatchSink sink(settings, bounds, out, name, names ? name + afterName : std::string());
    findall::LineView lineView(settings, bounds, color, out, lineViewRun, name, names ? name : std::string());
    std::uint64_t searched = 0;
    try {
      // The length of a stream is not known ahead; a size of 0 keeps the progress line off.
      progress.begin(name, input->mapped() ? input->bytes().size() : 0);
      if (settings.showLines) {
        const auto piece = [&](std::string_view lines) {
          return set ? lineView.search(*set, lines) : lineView.search(*matcher, lines);
        };
        searched = findall::searchLines(piece, out, progressBase, *input, lineView);
      } else if (set) {
        searched = findall::searchWithSet(
            {*set, out, progressBase, bounds.active() ? findall::MatchBounds::kReach : 0}, *input, sink);
      } else
        searched = input->mapped() ? findall::searchMapped(*context, *input, 0, sink)
                                   : findall::searchStream(*context, *input, sink);
      progress.end();
    } catch (const findall::InputError& problem) {
      // The line is wiped before fileError writes to the same terminal.
      progress.end();
      return fileError(name, problem.what);
    } catch (const std::bad_alloc&) {
      progress.end();
      return fileError(name, "out of memory");
    } catch (const gleaner::EGleaner& problem) {
      progress.end();
      return fileError(name, problem.what());
    }
    ++files;
    // With showLines the sink is not used, and the count is that of the selected lines.
    const std::uint64_t found = settings.showLines ? lineView.selected() : sink.found();
    matches += found;
    bytes += searched;
    const bool any = found > 0;
    matched = matched || any;
    // Matches have gone out during the search; the other listings print or decide only now, when
    // the input's count is complete.
    switch (settings.listing) {
      case findall::Listing::matches: break;
      case findall::Listing::count:
        if (settings.json) {
          std::string line = "{";
          findall::appendJsonFile(line, name);
          line += ",\"count\":" + std::to_string(found);
          if (set) {
            line += ",\"counts\":[";
            // Commas go between the numbers only: counts of 3 and 2 give [3,2].
            for (std::size_t i = 0; i < sink.counts().size(); ++i) {
              if (i > 0) line += ',';
              line += std::to_string(sink.counts()[i]);
            }
            line += ']';
          }
          out.put(line + "}\n");
        } else {
          // With names, a count of 3 in a.txt prints as a.txt:3, or with a NUL in place of the
          // colon.
          if (names) out.put(name + afterName);
          out.put(std::to_string(found) + "\n");
        }
        break;
      case findall::Listing::withMatch:
        if (any) putName(name);
        break;
      case findall::Listing::withoutMatch:
        if (!any) putName(name);
        break;
      case findall::Listing::quiet:
        // Leaves the walk at the first input with a match, so that no further input is opened.
        if (any) throw Found{};
        break;
    }
  };

  try {
    if (settings.report) out.put(withLineBreaks(matcher->definition()));
    findall::FileWalk walk(settings, searchFile, [&](const std::string& path, const std::string& reason) {
      fileError(path, reason);
    });
    if (settings.files.empty())
      walk.walk(settings.recursion == findall::Settings::Recursion::none ? "-" : "");
    for (const std::string& file : settings.files) walk.walk(file);
    // Written after the walk, so that the totals cover every input and come last.
    if (settings.json && settings.listing != findall::Listing::quiet)
      out.put("{\"files\":" + std::to_string(files) + ",\"matches\":" + std::to_string(matches) +
              ",\"bytes\":" + std::to_string(bytes) + "}\n");
    // Inside the try, as these last bytes can fail to be written like any others.
    out.flush();
  } catch (const Found&) {
    // A match found under -q gives 0 even if an earlier input had an error.
    return 0;
  } catch (const findall::WriteError& error) {
    // A write can fail in the middle of a search, before searchFile has wiped the progress line.
    progress.end();
    complain(std::string("write error: ") + std::strerror(error.error));
    return 2;
  }
  // An error outranks a match: with matches in one file and another unreadable, the status is 2.
  return failed ? 2 : matched ? 0 : 1;
}
