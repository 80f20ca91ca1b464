// TGleaner: properties, events, the match list with its cursor, findFirst.
#include <limits>
#include <new>
#include <typeinfo>

#include "compile/ElementCompiler.h"
#include "engines/Engine.h"
#include "strategy/EngineTable.h"
#include "Messages.h"
#include "gleaner/Convert.h"
#include "gleaner/SystemMemory.h"
#include "gleaner/UGleaner.h"

namespace gleaner {

namespace {

const std::shared_ptr<const std::string>& emptyText() {
  static const auto empty = std::make_shared<const std::string>();
  return empty;
}

class TooManyMatches {};

// Calls a bound handler through a copy, so that a handler that replaces or
// clears its own slot does not destroy itself while it runs.
template <class Handler, class... Args>
void callHandler(const Handler& slot, Args... args) {
  if (!slot) return;
  const Handler handler = slot;
  handler(args...);
}

}  // namespace

// Builds the working list of one search and raises OnFoundMatch per entry.
class TGleaner::MatchCollector final : public detail::MatchReceiver {
 public:
  MatchCollector(TGleaner& owner, std::int64_t limit)
      : owner_(owner), limit_(limit), exactType_(typeid(owner) == typeid(TGleaner)) {}

  // The text is shorter than 2^31 bytes, so offsets and lengths fit.
  bool onMatches(std::size_t offset, std::size_t firstLength, std::size_t lastLength) override {
    const auto position = static_cast<std::int32_t>(offset + 1);
    for (auto length = static_cast<std::int32_t>(firstLength);; ++length) {
      if (count_ >= limit_) throw TooManyMatches();
      found.push_back({position, length});
      ++count_;
      // Not overridden, the notification is only the handler, when one is bound.
      if (!exactType_ || owner_.OnFoundMatch) {
        inHandler_ = true;
        if (exactType_)
          owner_.TGleaner::DoFoundMatch(static_cast<std::int32_t>(count_));
        else
          owner_.DoFoundMatch(static_cast<std::int32_t>(count_));
        inHandler_ = false;
      }
      if (static_cast<std::size_t>(length) == lastLength) return true;
    }
  }

  // With no notification to raise, the lengths go into the list in one loop.
  bool onLengthBits(std::size_t offset, std::size_t firstLength, const std::uint64_t* bits, std::size_t from,
                    std::size_t to) override {
    if (!exactType_ || owner_.OnFoundMatch) return MatchReceiver::onLengthBits(offset, firstLength, bits, from, to);
    const auto position = static_cast<std::int32_t>(offset + 1);
    return detail::forEachLength(firstLength, bits, from, to, [&](std::size_t length) {
      if (count_ >= limit_) throw TooManyMatches();
      found.push_back({position, static_cast<std::int32_t>(length)});
      ++count_;
      return true;
    });
  }

  // True when an exception left the OnFoundMatch notification.
  bool inHandler() const noexcept { return inHandler_; }

  TMatchList found;

 private:
  TGleaner& owner_;
  std::int64_t limit_;
  std::int64_t count_ = 0;  // found.size(), kept at hand
  // A TGleaner itself, not a derived class that may override DoFoundMatch.
  bool exactType_;
  bool inHandler_ = false;
};

TGleaner::TGleaner(TComponent* owner)
    : TComponent(owner),
      FSearchText(emptyText()),
      FCompiledPattern(new TPattern(this)),
      FMemoryLimit(defaultMemoryLimit()) {}

TGleaner::~TGleaner() { delete FCompiledPattern; }

void TGleaner::writeText(std::string_view value) {
  const bool same = FMatchCase ? *FSearchText == value : foldCase(*FSearchText) == value;
  if (same) return;
  auto stored = std::make_shared<const std::string>(value);
  FCompiledPattern->clear();
  FSearchText = std::move(stored);
  DoTextChanged();
}

void TGleaner::writePattern(std::string_view value) {
  if (FPatternText == value) return;
  std::string stored(value);
  FCompiledPattern->clear();
  FPatternText = std::move(stored);
  DoPatternChanged();
}

void TGleaner::writeCaseSensitive(bool value) {
  if (FMatchCase == value) return;
  FCompiledPattern->clear();
  FMatchCase = value;
  DoCaseSensitiveChanged();
}

void TGleaner::writeMatchLimit(std::int32_t value) noexcept { FMatchLimit = value < 0 ? 0 : value; }

void TGleaner::writeMemoryLimit(std::size_t bytes) noexcept { FMemoryLimit = bytes; }

std::int64_t TGleaner::matchBudget() const noexcept {
  // The list costs sizeof(TMatchPos) bytes a match, whatever the engine.
  const std::size_t affordable = FMemoryLimit / sizeof(TMatchPos);
  return affordable < static_cast<std::size_t>(FMatchLimit) ? static_cast<std::int64_t>(affordable)
                                                             : FMatchLimit;
}

void TGleaner::replaceMatches(TMatchList& with) noexcept {
  FMatches.swap(with);
  ++FListVersion;
}

TMatchPos TGleaner::match(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= FMatches.size())
    throw EListError("List index out of bounds (" + intToStr(index) + ")");
  return FMatches[static_cast<std::size_t>(index)];
}

std::string TGleaner::matchKey(const TMatchPos& match) {
  return intToStr(match.position) + ";" + intToStr(match.length);
}

void TGleaner::readEntry(TMatchPos& pos) const { pos = match(FMatchIndex); }

void TGleaner::showPattern() {
  if (FCompiledPattern->parts().empty())
    showInformation(detail::message::kNotDefined);
  else
    FCompiledPattern->showDefinition();
}

std::int32_t TGleaner::collectMatches(MatchCollector& collector, const detail::Engine& engine,
                                      const std::string& text) {
  engine.run(text, collector);
  replaceMatches(collector.found);
  // The replaced list's memory serves the next search.
  FSpareBlocks.reuseBlocksOf(collector.found);
  return static_cast<std::int32_t>(FMatches.size());
}

std::shared_ptr<const detail::Engine> TGleaner::engineFor(const TPattern& pattern) {
  // Searching the same items again is common (an owner calling findFirst on
  // every click); preparing them is the cost of a small search.
  std::vector<detail::PatternItem> items = detail::itemsOf(pattern);
  const CaseMode mode = FMatchCase ? CaseMode::exact : CaseMode::latin1;
  if (!FEngine || FEngine->plan().caseMode != mode || FEngine->plan().items != items)
    FEngine = detail::makeEngine(detail::makePlan(std::move(items), mode));
  return FEngine;
}

bool TGleaner::findFirst(TMatchPos& pos) {
  FCompiledPattern->clear();
  detail::checkPatternLength(FPatternText);  // before the folded copy
  FCompiledPattern->parse(FMatchCase ? FPatternText : foldCase(FPatternText));

  DoBeforeFindFirst();
  const std::int32_t previousIndex = FMatchIndex;
  const std::uint64_t previousList = FListVersion;
  const TMatchPos previousPos = pos;
  FMatchIndex = 0;
  pos.position = 1;
  pos.length = 0;
  const auto refuse = [&](const char* message) {
    // The previous cursor belongs to the previous list: when a handler has
    // replaced the list meanwhile, the cursor it left there stays.
    if (FListVersion == previousList) FMatchIndex = previousIndex;
    pos = previousPos;
    throw EGleaner(message);
  };

  // The search works on copies of the text, the items and the mode as they
  // are now, so that OnFoundMatch handlers may change the component freely.
  const std::shared_ptr<const std::string> text = FSearchText;
  bool found = false;
  if (text->empty()) {
    TMatchList none;
    replaceMatches(none);
  } else {
    if (text->size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      refuse(detail::message::kTextTooLong);
    MatchCollector collector(*this, matchBudget());
    collector.found.reuseBlocksOf(FSpareBlocks);
    try {
      // Held here: a nested findFirst may replace the cached program.
      const std::shared_ptr<const detail::Engine> engine = engineFor(*FCompiledPattern);
      found = collectMatches(collector, *engine, *text) > 0;
    } catch (const TooManyMatches&) {
      refuse(detail::message::kTooManyMatches);
    } catch (const std::bad_alloc&) {
      // Memory ran out for the search itself; a handler's own failure passes on.
      if (collector.inHandler()) throw;
      refuse(detail::message::kTooManyMatches);
    }
    // A handler may have moved the cursor over the previous list meanwhile;
    // the new list starts on its first entry.
    FMatchIndex = 0;
    if (found) readEntry(pos);
  }
  DoAfterFindFirst(static_cast<std::int32_t>(FMatches.size()));
  return found;
}

bool TGleaner::navigate(TMatchPos& pos, const char* unprepared,
                        void (TGleaner::*before)(std::int32_t),
                        void (TGleaner::*after)(std::int32_t), Move move) {
  if (!prepared()) throw EGleaner(unprepared);
  (this->*before)(FMatchIndex + 1);
  // Decided after the before-event, whose handler may have changed the list.
  const std::int64_t target = move(FMatchIndex, static_cast<std::int64_t>(FMatches.size()));
  const bool moved = target != kStay;
  if (moved) {
    FMatchIndex = static_cast<std::int32_t>(target);
    readEntry(pos);
  }
  (this->*after)(FMatchIndex + 1);
  return moved;
}

bool TGleaner::findPrev(TMatchPos& pos) {
  // Looks at the cursor alone: over a list emptied under it, the read fails.
  return navigate(pos, detail::message::kFindPrevFirst, &TGleaner::DoBeforeFindPrev,
                  &TGleaner::DoAfterFindPrev,
                  [](std::int64_t index, std::int64_t) { return index > 0 ? index - 1 : kStay; });
}

bool TGleaner::findNext(TMatchPos& pos) {
  return navigate(pos, detail::message::kFindNextFirst, &TGleaner::DoBeforeFindNext,
                  &TGleaner::DoAfterFindNext, [](std::int64_t index, std::int64_t count) {
                    return index < count - 1 ? index + 1 : kStay;
                  });
}

bool TGleaner::findLast(TMatchPos& pos) {
  return navigate(pos, detail::message::kFindLastFirst, &TGleaner::DoBeforeFindLast,
                  &TGleaner::DoAfterFindLast, [](std::int64_t index, std::int64_t count) {
                    return index < count - 1 ? count - 1 : kStay;
                  });
}

void TGleaner::findClose() noexcept {
  FCompiledPattern->clear();
  TMatchList none;
  replaceMatches(none);
}

void TGleaner::DoFoundMatch(std::int32_t matchesFound) {
  callHandler(OnFoundMatch, matchesFound);
}
void TGleaner::DoBeforeFindFirst() {
  callHandler(OnBeforeFindFirst);
}
void TGleaner::DoAfterFindFirst(std::int32_t matchCount) {
  callHandler(OnAfterFindFirst, matchCount);
}
void TGleaner::DoBeforeFindPrev(std::int32_t actMatch) {
  callHandler(OnBeforeFindPrev, actMatch);
}
void TGleaner::DoAfterFindPrev(std::int32_t actMatch) {
  callHandler(OnAfterFindPrev, actMatch);
}
void TGleaner::DoBeforeFindNext(std::int32_t actMatch) {
  callHandler(OnBeforeFindNext, actMatch);
}
void TGleaner::DoAfterFindNext(std::int32_t actMatch) {
  callHandler(OnAfterFindNext, actMatch);
}
void TGleaner::DoBeforeFindLast(std::int32_t actMatch) {
  callHandler(OnBeforeFindLast, actMatch);
}
void TGleaner::DoAfterFindLast(std::int32_t actMatch) {
  callHandler(OnAfterFindLast, actMatch);
}
void TGleaner::DoTextChanged() {
  callHandler(OnTextChanged);
}
void TGleaner::DoPatternChanged() {
  callHandler(OnPatternChanged);
}
void TGleaner::DoCaseSensitiveChanged() {
  callHandler(OnCaseSensitiveChanged);
}

}  // namespace gleaner
