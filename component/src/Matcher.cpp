// Matcher: a pattern compiled once into an immutable program, searched by
// any number of threads; findAll is its one-off form.
#include <limits>

#include "Engine.h"
#include "PatternReport.h"
#include "gleaner/UGleaner.h"

namespace gleaner {

struct Matcher::State {
  std::string pattern;
  std::shared_ptr<const detail::Engine> engine;
};

namespace {

class VisitAdapter final : public detail::MatchReceiver {
 public:
  using Function = bool (*)(void*, const TMatchPos&);
  VisitAdapter(Function visit, void* context) : visit_(visit), context_(context) {}
  bool onMatches(std::size_t offset, std::size_t first, std::size_t last) override {
    const auto position = static_cast<std::int32_t>(offset + 1);
    for (std::size_t length = first;; ++length) {
      if (!visit_(context_, TMatchPos{position, static_cast<std::int32_t>(length)})) return false;
      if (length == last) return true;
    }
  }

 private:
  Function visit_;
  void* context_;
};

class ListCollector final : public detail::MatchReceiver {
 public:
  bool onMatches(std::size_t offset, std::size_t first, std::size_t last) override {
    const auto position = static_cast<std::int32_t>(offset + 1);
    for (auto length = static_cast<std::int32_t>(first);; ++length) {
      matches.push_back({position, length});
      if (static_cast<std::size_t>(length) == last) return true;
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
          detail::makeEngine(detail::planPattern(
              pattern, caseSensitive ? CaseMode::exact : CaseMode::latin1))})) {}

std::vector<TMatchPos> Matcher::findAll(std::string_view text) const {
  checkLength(text);
  ListCollector collector;
  state_->engine->run(text, collector);
  return std::vector<TMatchPos>(collector.matches.begin(), collector.matches.end());
}

void Matcher::run(std::string_view text, VisitFunction visit, void* context) const {
  checkLength(text);
  VisitAdapter adapter(visit, context);
  state_->engine->run(text, adapter);
}

const std::string& Matcher::pattern() const noexcept { return state_->pattern; }
bool Matcher::caseSensitive() const noexcept { return state_->engine->plan().caseSensitive(); }
std::int32_t Matcher::itemCount() const noexcept {
  return static_cast<std::int32_t>(state_->engine->plan().items.size());
}
std::string Matcher::definition() const {
  return detail::patternDefinition(state_->engine->plan().items);
}

std::vector<TMatchPos> findAll(std::string_view text, std::string_view pattern, bool caseSensitive) {
  return Matcher(pattern, caseSensitive).findAll(text);
}

}  // namespace gleaner
