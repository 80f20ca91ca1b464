// Matcher: a pattern compiled once into an immutable program, searched by
// any number of threads; findAll is its one-off form.
#include <limits>

#include "ElementCompiler.h"
#include "MatchEngine.h"
#include "PatternReport.h"
#include "gleaner/UGleaner.h"

namespace gleaner {

struct Matcher::State {
  std::string pattern;
  detail::MatchProgram program;
};

namespace {

class VisitAdapter final : public detail::MatchReceiver {
 public:
  using Function = bool (*)(void*, const TMatchPos&);
  VisitAdapter(Function visit, void* context) : visit_(visit), context_(context) {}
  bool onMatch(std::int32_t position, std::int32_t length) override {
    return visit_(context_, TMatchPos{position, length});
  }

 private:
  Function visit_;
  void* context_;
};

class ListCollector final : public detail::MatchReceiver {
 public:
  bool onMatch(std::int32_t position, std::int32_t length) override {
    matches.push_back({position, length});
    return true;
  }
  bool onMatches(std::int32_t position, std::int32_t first, std::int32_t last) override {
    for (std::int32_t length = first;; ++length) {
      matches.push_back({position, length});
      if (length == last) return true;
    }
  }
  // Blocks while searching: growing never copies, and the result is copied
  // once into a vector of the exact size.
  TMatchList matches;
};

void checkLength(std::string_view text) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw EGleaner("Matcher.findAll: text too long");
}

}  // namespace

Matcher::Matcher(std::string_view pattern, bool caseSensitive)
    : state_(std::make_shared<const State>(State{
          std::string(pattern),
          detail::MatchProgram(
              detail::compilePattern(caseSensitive ? std::string(pattern) : foldCase(pattern)),
              caseSensitive)})) {}

std::vector<TMatchPos> Matcher::findAll(std::string_view text) const {
  checkLength(text);
  ListCollector collector;
  state_->program.run(text, collector);
  return std::vector<TMatchPos>(collector.matches.begin(), collector.matches.end());
}

void Matcher::run(std::string_view text, VisitFunction visit, void* context) const {
  checkLength(text);
  VisitAdapter adapter(visit, context);
  state_->program.run(text, adapter);
}

const std::string& Matcher::pattern() const noexcept { return state_->pattern; }
bool Matcher::caseSensitive() const noexcept { return state_->program.caseSensitive(); }
std::int32_t Matcher::itemCount() const noexcept {
  return static_cast<std::int32_t>(state_->program.items().size());
}
std::string Matcher::definition() const {
  return detail::patternDefinition(state_->program.items());
}

std::vector<TMatchPos> findAll(std::string_view text, std::string_view pattern, bool caseSensitive) {
  return Matcher(pattern, caseSensitive).findAll(text);
}

}  // namespace gleaner
