// find-all: prints every match of a Gleaner pattern in files or standard
// input, one "position;length" line each (1-based byte positions), as a grep
// user expects of a search tool: several files, -i, -c, -o, -m, -j, exit
// status 0 (matches), 1 (none) or 2 (an error, always with a message).
#include <gleaner/UGleaner.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "CommandLine.h"
#include "FileSearch.h"
#include "Input.h"
#include "Output.h"
#include "Progress.h"

namespace {

void complain(const std::string& text) { std::cerr << "find-all: " << text << std::endl; }

void complainAboutPattern(const gleaner::EGleaner& error) {
  const std::string reason = error.reason().empty() ? error.what() : error.reason();
  if (error.offset() > 0)
    complain("invalid pattern at " + std::to_string(error.offset()) + ": " + reason);
  else
    complain("invalid pattern: " + reason);
}

// The report separates its lines with CR alone; a terminal wants line breaks.
std::string withLineBreaks(std::string report) {
  for (char& c : report)
    if (c == '\r') c = '\n';
  return report;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe is a write error with a message
  findall::reportTruncatedInputs();
  const findall::Parsed parsed = findall::parseCommandLine(argc, argv);
  if (!parsed.settings) return parsed.exitStatus;
  const findall::Settings& settings = *parsed.settings;

  findall::Progress progress;
  findall::ProgressBase progressBase;
  gleaner::MatchOptions options;
  options.caseMode = settings.caseMode;
  options.threads = settings.threads;
  options.progress = [&](std::size_t done) { progress.update(progressBase.offset + done); };
  std::optional<gleaner::Matcher> matcher;
  try {
    matcher.emplace(settings.pattern, options);
  } catch (const gleaner::EGleaner& error) {
    complainAboutPattern(error);
    return 2;
  }

  findall::Output out;
  bool matched = false;
  bool failed = false;
  try {
    if (settings.report) out.put(withLineBreaks(matcher->definition()));
    const std::vector<std::string> files = settings.files.empty() ? std::vector<std::string>{"-"} : settings.files;
    for (const std::string& file : files) {
      const std::string name = file == "-" ? "(standard input)" : file;
      const std::string label = files.size() > 1 ? name + ":" : "";
      std::string error;
      const std::unique_ptr<findall::Input> input = findall::Input::open(file, error);
      if (!input) {
        out.flush();
        complain(name + ": " + error);
        failed = true;
        continue;
      }
      std::uint64_t found = 0;
      try {
        progress.begin(name, input->bytes().size());
        found = findall::searchInput(*matcher, *input, settings, label, out, progressBase);
        progress.end();
      } catch (const std::bad_alloc&) {
        progress.end();
        out.flush();
        complain(name + ": out of memory");
        failed = true;
        continue;
      } catch (const gleaner::EGleaner& error) {
        progress.end();
        out.flush();
        complain(name + ": " + error.what());
        failed = true;
        continue;
      }
      if (settings.count) {
        out.put(label);
        out.putNumber(found);
        out.put('\n');
      }
      matched = matched || found > 0;
    }
    out.flush();
  } catch (const findall::WriteError& error) {
    progress.end();
    complain(std::string("write error: ") + std::strerror(error.error));
    return 2;
  }
  return failed ? 2 : matched ? 0 : 1;
}
