// Matcher: a pattern planned once for its case mode, with the engine that
// runs it; each search picks a schedule for its text and runs it.
#include <algorithm>

#include "compile/ElementCompiler.h"
#include "search/MatchCursor.h"
#include "search/MatcherState.h"
#include "strategy/CountChoice.h"
#include "strategy/EngineTable.h"
#include "compile/PatternReport.h"
#include "search/SearchDriver.h"
#include "search/VisitMatches.h"
#include "gleaner/SystemMemory.h"
#include "gleaner/UGleaner.h"

namespace gleaner {

namespace detail {

Schedule scheduleFor(const MatcherState& state, std::size_t textSize, Delivery delivery) {
  Schedule schedule;
  // Each chunk costs a run's setup beside its search, and starting a thread
  // about as much as searching some 100 KiB: chunks of at least 256 KiB, no
  // more of them than one thread runs (64) unless the threads need eight
  // each to balance an uneven text.
  constexpr std::size_t kMinChunk = 256 << 10;
  const std::size_t threads = std::max(1u, state.threads);
  const std::size_t chunks = std::clamp<std::size_t>((textSize + kMinChunk - 1) / kMinChunk, 1,
                                                     std::max<std::size_t>(64, 8 * threads));
  schedule.chunkStarts = std::max<std::size_t>(1, (textSize + chunks - 1) / chunks);
  schedule.threads = static_cast<unsigned>(std::min(threads, chunks));
  schedule.chunkBatches = 16 << 10;
  schedule.window = 2 * std::size_t{schedule.threads} + 2;
  schedule.keptMatches = matchesKeptWhileCounting(*state.engine, schedule.keptMatches);
  if (delivery == Delivery::streamed && schedule.threads > 1) {
    // Some sixteen chunks a thread, so that the threads run a few chunks
    // ahead of the caller, each with room for some 3 MiB of batches. A chunk
    // dense with matches fills its room and waits for the caller: chunks of
    // at most 512 KiB of starts keep such waits short enough that the other
    // threads go on (1 MiB chunks left `forEach` over a log 40 % slower; 256
    // KiB ones cost a search with few matches some 10 % beside the caller).
    schedule.chunkStarts =
        std::clamp<std::size_t>(textSize / (std::size_t{schedule.threads} * 16), 1 << 16, 1 << 19);
    schedule.chunkBatches = 128 << 10;
  }
  return schedule;
}

}  // namespace detail

namespace {

std::shared_ptr<const detail::MatcherState> compile(std::string_view pattern, MatchOptions options) {
  // Refused before the pattern is copied or folded: a text that long would
  // cost seconds and gigabytes only to be refused after all.
  detail::checkPatternLength(pattern);
  auto state = std::make_shared<detail::MatcherState>();
  state->pattern = std::string(pattern);
  state->plan = detail::planPattern(pattern, options.caseMode, options.withinLines, options.text);
  state->engine = detail::makeEngine(state->plan);
  state->groups = detail::GroupWay::make(*state->plan);
  state->memoryBudget = options.memoryBudget ? options.memoryBudget : defaultMemoryLimit();
  // A thread past four a CPU only waits for one, at the cost of its start
  // and its stack: 100000 once started some 1,600 threads for one findAll.
  const unsigned cpus = availableCpus();
  state->threads = options.threads ? std::min(options.threads, 4 * cpus) : cpus;
  state->options = std::move(options);
  return state;
}

}  // namespace

Matcher::Matcher(std::string_view pattern, MatchOptions options)
    : state_(compile(pattern, std::move(options))) {}

namespace {
MatchOptions withCase(bool caseSensitive) {
  MatchOptions options;
  options.caseMode = caseSensitive ? CaseMode::exact : CaseMode::latin1;
  return options;
}
}  // namespace

Matcher::Matcher(std::string_view pattern, bool caseSensitive)
    : Matcher(pattern, withCase(caseSensitive)) {}

std::vector<Match> Matcher::findAll(TextView text, std::stop_token stop) const {
  return detail::listMatches(*state_, text.chars(), detail::scheduleFor(*state_, text.chars().size()),
                             {state_->options.stop, std::move(stop)});
}

std::size_t Matcher::count(TextView text, std::stop_token stop) const {
  return detail::countMatches(*state_, text.chars(), detail::scheduleFor(*state_, text.chars().size()),
                              {state_->options.stop, std::move(stop)});
}

MatchRange Matcher::matches(TextView text, std::stop_token stop) const {
  return MatchRange(state_, text.chars(), std::move(stop));
}

void Matcher::run(std::string_view text, detail::BatchVisit visit, void* context, std::stop_token stop) const {
  const detail::Schedule schedule = detail::scheduleFor(*state_, text.size(), detail::Delivery::streamed);
  detail::visitMatches(state_, text, schedule, std::move(stop), visit, context);
}

const std::string& Matcher::pattern() const noexcept { return state_->pattern; }
const MatchOptions& Matcher::options() const noexcept { return state_->options; }
CaseMode Matcher::caseMode() const noexcept { return state_->plan->caseMode; }
std::size_t Matcher::itemCount() const noexcept { return state_->plan->items.size(); }
std::size_t Matcher::minLength() const noexcept {
  return static_cast<std::size_t>(state_->plan->minLength);
}
std::optional<std::size_t> Matcher::maxLength() const noexcept {
  if (state_->plan->maxLength < 0) return std::nullopt;
  return static_cast<std::size_t>(state_->plan->maxLength);
}
std::string Matcher::definition() const { return detail::patternDefinition(state_->plan->items); }

MatchRange::iterator MatchRange::begin() const {
  return iterator(std::make_shared<detail::MatchCursor>(
      state_, text_, detail::scheduleFor(*state_, text_.size(), detail::Delivery::streamed), stop_));
}

MatchRange::iterator::iterator(std::shared_ptr<detail::MatchCursor> cursor)
    : cursor_(std::move(cursor)) {
  nextBatch();
}

void MatchRange::iterator::nextBatch() {
  detail::Batch batch;
  if (!cursor_->next(batch)) {
    cursor_.reset();
    return;
  }
  current_ = {batch.offset, batch.first};
  last_ = batch.last;
}

std::vector<Match> findAll(TextView text, std::string_view pattern, MatchOptions options) {
  return Matcher(pattern, std::move(options)).findAll(text);
}

std::vector<Match> findAll(TextView text, std::string_view pattern, bool caseSensitive) {
  return Matcher(pattern, caseSensitive).findAll(text);
}

}  // namespace gleaner
