// A TGleaner session: the input is decoded into writes, finds and handlers
// that act on the component from inside its events. Each step runs on a model
// (the reference engine for the match list) and on the component; after every
// step both agree, and the component's own invariants hold: the match list is
// sorted and distinct, the cursor lies within it whenever it is not empty,
// and navigation fails exactly when no pattern is compiled.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <iterator>
#include <string>
#include <vector>

#include "compile/ElementCompiler.h"
#include "FuzzCheck.h"
#include "Messages.h"
#include "compile/PatternReport.h"
#include "ReferenceEngine.h"
#include "gleaner/Convert.h"
#include "gleaner/UGleaner.h"

namespace {

using namespace gleaner;
using fuzz::check;
using fuzz::fail;

// The order is that of kEventNames, which is indexed by these values. kEventCount is no event; it
// bounds the byte that picks one.
enum Event {
  FoundMatch, BeforeFindFirst, AfterFindFirst, BeforeFindPrev, AfterFindPrev, BeforeFindNext,
  AfterFindNext, BeforeFindLast, AfterFindLast, TextChanged, PatternChanged, CaseSensitiveChanged,
  kEventCount
};

// The order matters twice: kKindNames is indexed by it, and the kinds up to ShowPattern double as
// step codes. A kind added between them shifts kArmCode and the codes after it.
enum class Kind {
  WriteText, WritePattern, WriteCase, WriteLimit, FindFirst, FindNext, FindPrev, FindLast,
  FindClose, ShowPattern, ThrowError, ThrowBadAlloc, kNestedCount
};

// The kind decides which operand counts: value for the text and the pattern, flag for the case
// mode, number for the limit. The other kinds use none.
struct Op {
  Kind kind = Kind::FindFirst;
  std::string value;
  bool flag = false;
  std::int32_t number = 0;
};

// A handler that runs one operation from inside an event, once.
struct Arm {
  bool armed = false;
  Event event = FoundMatch;
  std::int32_t onArgument = 1;  // OnFoundMatch only: the call that triggers it
  Op op;
};

// The first armed handler for this event, disarmed; null when there is none.
const Arm* trigger(std::vector<Arm>& arms, Event event, std::int32_t argument) {
  for (Arm& arm : arms)
    if (arm.armed && arm.event == event && (event != FoundMatch || argument == arm.onArgument)) {
      // Disarmed before the caller runs the operation, which may raise the same event again; a
      // handler still armed would then start itself without end.
      arm.armed = false;
      return &arm;
    }
  return nullptr;
}

// Thrown by a handler on purpose; not a std::exception, so nothing may catch it.
struct HandlerError {};
// The reference would take too long on this input.
struct OverBudget {};

// What a step did as its caller sees it. The message is filled for 'G' and 'L' only, and result
// stays false when the step threw.
struct Outcome {
  char error = 0;  // 0 none, 'G' EGleaner, 'L' EListError, 'H' handler, 'A' bad_alloc
  std::string message;
  bool result = false;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

using Log = std::vector<std::pair<int, std::int32_t>>;

// Shared by both sides: the model writes it directly, the component through the information
// handler. It has to be cleared between the two runs, or one side's message would pass for the
// other's.
std::string gInformation;

constexpr double kReferenceBudget = 100000;

// The state the component must be in, kept by following the rules step by step.
class Model {
 public:
  std::string text, pattern;
  bool caseSensitive = false;
  std::vector<detail::PatternItem> items;
  TMatchList matches;
  // 0-based, while the navigation events report cursor + 1.
  std::int32_t cursor = 0;
  std::int32_t limit = std::numeric_limits<std::int32_t>::max();
  std::uint64_t listVersion = 0;  // changes whenever the match list is replaced
  std::vector<Arm> arms;
  Log log;
  // Where finds started by a handler put their result, so that they do not touch the TMatchPos of
  // the step's caller.
  TMatchPos nestedPos;

  bool apply(const Op& op, TMatchPos& pos) {
    switch (op.kind) {
      case Kind::WriteText:
        // When case does not count, the held text is folded but the new value is not. Writing any
        // value equal to the folded text is no change, while writing back a held text that folding
        // alters does count as one and raises the event.
        if (caseSensitive ? text == op.value : foldCase(text) == op.value) return false;
        // The items go before the event is raised, so a handler that navigates from OnTextChanged
        // already fails as unprepared. The match list and the cursor stay as they were.
        items.clear();
        text = op.value;
        emit(TextChanged, 0);
        return false;
      case Kind::WritePattern:
        if (pattern == op.value) return false;
        items.clear();
        pattern = op.value;
        emit(PatternChanged, 0);
        return false;
      case Kind::WriteCase:
        if (caseSensitive == op.flag) return false;
        items.clear();
        caseSensitive = op.flag;
        emit(CaseSensitiveChanged, 0);
        return false;
      case Kind::WriteLimit:
        // A negative limit becomes 0, under which the first match found already fails the search.
        // No event is raised.
        limit = std::max(op.number, 0);
        return false;
      case Kind::FindFirst: return findFirst(pos);
      case Kind::FindNext: return move(pos, detail::message::kFindNextFirst, BeforeFindNext, AfterFindNext);
      case Kind::FindPrev: return move(pos, detail::message::kFindPrevFirst, BeforeFindPrev, AfterFindPrev);
      case Kind::FindLast: return move(pos, detail::message::kFindLastFirst, BeforeFindLast, AfterFindLast);
      case Kind::FindClose:
        // The cursor is left where it was, although the list is now empty. The new listVersion
        // tells a findFirst still running around this call that its earlier list is gone.
        items.clear();
        matches.clear();
        ++listVersion;
        return false;
      case Kind::ShowPattern:
        gInformation = items.empty() ? detail::message::kNotDefined
                                     : detail::patternDefinition(items);
        return false;
      case Kind::ThrowError: throw HandlerError();
      case Kind::ThrowBadAlloc: throw std::bad_alloc();
      case Kind::kNestedCount: break;
    }
    return false;
  }

 private:
  // Logs before the handler runs, so events raised by the nested operation follow their cause in
  // the log. The nested result is dropped, but an exception passes on to the operation that raised
  // the event.
  void emit(Event event, std::int32_t argument) {
    log.emplace_back(event, argument);
    if (const Arm* arm = trigger(arms, event, argument)) apply(arm->op, nestedPos);
  }

  TMatchPos entry(std::int32_t index) const {
    // Reached with a bad index when a handler empties the list during a move: with cursor 3, a
    // findClose run from OnBeforeFindPrev leaves no entries, the cursor still steps to 2, and
    // entry(2) throws.
    if (index < 0 || static_cast<std::size_t>(index) >= matches.size())
      throw EListError("List index out of bounds (" + intToStr(index) + ")");
    return matches[static_cast<std::size_t>(index)];
  }

  bool findFirst(TMatchPos& pos) {
    // Only this copy is folded; the pattern property keeps the spelling it was given.
    const std::string compiled = caseSensitive ? pattern : foldCase(pattern);
    items.clear();
    // A bad element leaves the items before it, as the component does.
    detail::forEachElement(compiled, [&](std::int32_t& p) {
      items.push_back(detail::compileElement(compiled, p));
    });

    emit(BeforeFindFirst, 0);
    // The search takes what the component holds once OnBeforeFindFirst is
    // done; OnFoundMatch handlers may then change the component freely.
    const std::string searched = text;
    const bool mode = caseSensitive;
    // Copies, because a handler of OnFoundMatch may clear items or replace the text while the loop
    // below still runs. If an OnBeforeFindFirst handler changed the pattern, items was cleared and
    // the program is empty.
    const std::vector<detail::PatternItem> program = items;
    const std::int64_t searchLimit = limit;  // a new limit applies to the next search
    // Tested before the reference starts, as its paths grow steeply with the text and the number
    // of variable items. run does not catch OverBudget, so it leaves even a nested find and ends
    // the whole input.
    if (testing::referencePaths(searched.size(), program) > kReferenceBudget) throw OverBudget();
    const std::int32_t previousCursor = cursor;
    const std::uint64_t previousList = listVersion;
    const TMatchPos previousPos = pos;
    // Reset before the search, so a search that finds nothing returns with pos at {1, 0}. The same
    // values remain if a handler's exception ends the loop below, since only the limit error
    // restores the old ones.
    cursor = 0;
    pos = TMatchPos{1, 0};
    bool found = false;
    // An empty text skips the search: the list is emptied with no OnFoundMatch, and
    // OnAfterFindFirst then reports 0.
    if (searched.empty()) {
      matches.clear();
      ++listVersion;
    } else {
      const std::vector<TMatchPos> list = testing::referenceMatches(program, searched, mode);
      for (std::size_t k = 1; k <= list.size(); ++k) {
        // With a limit of 2 and three matches, the events for 1 and 2 are raised and the third
        // throws. The new list is stored only after the loop, so the earlier one survives, unless
        // a handler replaced it.
        if (static_cast<std::int64_t>(k) > searchLimit) {
          // The previous cursor is kept only over the list it was on.
          if (listVersion == previousList) cursor = previousCursor;
          pos = previousPos;
          throw EGleaner(detail::message::kTooManyMatches);
        }
        emit(FoundMatch, static_cast<std::int32_t>(k));  // a handler's bad_alloc passes on
      }
      // Replaces also a list that a handler's own findFirst stored in the meantime: the outer
      // search finishes last and wins.
      matches = TMatchList(list.begin(), list.end());
      ++listVersion;
      // Whatever a handler did to the cursor, the new list starts on its first entry.
      cursor = 0;
      found = !matches.empty();
      if (found) pos = entry(cursor);
    }
    // pos and found are settled by now, so a handler here can change the component but not what
    // this call returns.
    emit(AfterFindFirst, static_cast<std::int32_t>(matches.size()));
    return found;
  }

  // The three moves share this body and before picks the direction. The items are tested first, so
  // an unprepared call throws without raising an event.
  bool move(TMatchPos& pos, const char* unprepared, Event before, Event after) {
    if (items.empty()) throw EGleaner(unprepared);
    emit(before, cursor + 1);
    // Read after the event, since its handler may have replaced the list. For an empty list last
    // is -1, so neither findNext nor findLast moves.
    const std::int64_t last = static_cast<std::int64_t>(matches.size()) - 1;
    bool moved = false;
    if (before == BeforeFindPrev) {
      moved = cursor > 0;
      if (moved) --cursor;
    } else if (before == BeforeFindNext) {
      moved = cursor < last;
      if (moved) ++cursor;
    } else {
      // On the last entry already, findLast returns false and leaves pos alone: with three matches
      // and cursor 2, 2 < 2 does not hold.
      moved = cursor < last;
      if (moved) cursor = static_cast<std::int32_t>(last);
    }
    if (moved) pos = entry(cursor);
    emit(after, cursor + 1);
    return moved;
  }
};

// The component with a handler on every event that logs it and runs the armed
// operation.
class Driven {
 public:
  TGleaner gleaner{nullptr};
  std::vector<Arm> arms;
  Log log;
  TMatchPos nestedPos;

  // The lambdas hold this, so a Driven has to stay where it was constructed; a copy's events would
  // land in the original. Events without a number are logged with 0, as the model does.
  Driven() {
    gleaner.OnFoundMatch = [this](std::int32_t n) { on(FoundMatch, n); };
    gleaner.OnBeforeFindFirst = [this] { on(BeforeFindFirst, 0); };
    gleaner.OnAfterFindFirst = [this](std::int32_t n) { on(AfterFindFirst, n); };
    gleaner.OnBeforeFindPrev = [this](std::int32_t n) { on(BeforeFindPrev, n); };
    gleaner.OnAfterFindPrev = [this](std::int32_t n) { on(AfterFindPrev, n); };
    gleaner.OnBeforeFindNext = [this](std::int32_t n) { on(BeforeFindNext, n); };
    gleaner.OnAfterFindNext = [this](std::int32_t n) { on(AfterFindNext, n); };
    gleaner.OnBeforeFindLast = [this](std::int32_t n) { on(BeforeFindLast, n); };
    gleaner.OnAfterFindLast = [this](std::int32_t n) { on(AfterFindLast, n); };
    gleaner.OnTextChanged = [this] { on(TextChanged, 0); };
    gleaner.OnPatternChanged = [this] { on(PatternChanged, 0); };
    gleaner.OnCaseSensitiveChanged = [this] { on(CaseSensitiveChanged, 0); };
  }

  // Has to mirror Model::apply kind by kind, but emits nothing itself: the component raises the
  // events, and they arrive in on.
  bool apply(const Op& op, TMatchPos& pos) {
    switch (op.kind) {
      case Kind::WriteText: gleaner.writeText(op.value); return false;
      case Kind::WritePattern: gleaner.writePattern(op.value); return false;
      case Kind::WriteCase: gleaner.writeCaseSensitive(op.flag); return false;
      case Kind::WriteLimit: gleaner.writeMatchLimit(op.number); return false;
      case Kind::FindFirst: return gleaner.findFirst(pos);
      case Kind::FindNext: return gleaner.findNext(pos);
      case Kind::FindPrev: return gleaner.findPrev(pos);
      case Kind::FindLast: return gleaner.findLast(pos);
      case Kind::FindClose: gleaner.findClose(); return false;
      case Kind::ShowPattern: gleaner.showPattern(); return false;
      case Kind::ThrowError: throw HandlerError();
      case Kind::ThrowBadAlloc: throw std::bad_alloc();
      case Kind::kNestedCount: break;
    }
    return false;
  }

 private:
  // Same order as Model::emit, log first and then the handler; otherwise the two logs would differ
  // as soon as an operation is nested.
  void on(Event event, std::int32_t argument) {
    log.emplace_back(event, argument);
    if (const Arm* arm = trigger(arms, event, argument)) apply(arm->op, nestedPos);
  }
};

// One body for the model and the component, so both have their exceptions mapped to the same
// letters. Types not listed here pass through.
template <class Side>
Outcome run(Side& side, const Op& op, TMatchPos& pos) {
  Outcome out;
  try {
    out.result = side.apply(op, pos);
  } catch (const EGleaner& e) {
    out.error = 'G';
    out.message = e.what();
  } catch (const EListError& e) {
    out.error = 'L';
    out.message = e.what();
  } catch (const HandlerError&) {
    out.error = 'H';
  } catch (const std::bad_alloc&) {
    out.error = 'A';
  }
  return out;
}

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  // Behind the end of the input this yields 0, so a step whose operands were cut off still decodes
  // to something definite.
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string text(std::size_t maxLength) {
    // The first byte gives the length: with a maximum of 24, a byte of 30 gives 30 % 25 = 5
    // characters.
    const std::size_t length = std::min<std::size_t>(byte() % (maxLength + 1), size_ - at_);
    std::string s(reinterpret_cast<const char*>(data_ + at_), length);
    at_ += length;
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Kept short because each step may run the reference engine, whose cost grows quickly with both
// lengths.
constexpr std::size_t kMaxText = 24;
constexpr std::size_t kMaxPattern = 12;

const char* const kKindNames[] = {"writeText", "writePattern", "writeCaseSensitive", "writeMatchLimit",
                                  "findFirst", "findNext", "findPrev", "findLast", "findClose",
                                  "showPattern", "throw", "throw bad_alloc"};
const char* const kEventNames[] = {"OnFoundMatch", "OnBeforeFindFirst", "OnAfterFindFirst",
                                   "OnBeforeFindPrev", "OnAfterFindPrev", "OnBeforeFindNext",
                                   "OnAfterFindNext", "OnBeforeFindLast", "OnAfterFindLast",
                                   "OnTextChanged", "OnPatternChanged", "OnCaseSensitiveChanged"};
// A kind or event added without its name fails to compile here instead of reading past the table.
static_assert(std::size(kKindNames) == static_cast<std::size_t>(Kind::kNestedCount));
static_assert(std::size(kEventNames) == kEventCount);

// A step's code: below kArmCode the operation of that Kind (writeText to
// showPattern; the throwing kinds run only from handlers), then the two steps
// that set things up for the next ones.
constexpr std::uint8_t kArmCode = 10;  // arm a handler on one event
constexpr std::uint8_t kPosCode = 11;  // the caller puts something else into its TMatchPos
constexpr std::uint8_t kCodeCount = 12;
static_assert(kArmCode == static_cast<std::uint8_t>(Kind::ShowPattern) + 1 &&
              kPosCode == kArmCode + 1 && kCodeCount == kPosCode + 1);

std::string describe(const Op& op) {
  std::string s = kKindNames[static_cast<int>(op.kind)];
  if (op.kind == Kind::WriteText || op.kind == Kind::WritePattern) {
    s += "(\"";
    for (const char c : op.value) {
      // Unsigned, because a byte above 127 may be a negative char and could not index the hex
      // digits. A line feed comes out as \x0a, so each step stays on one line of the context.
      const auto b = static_cast<unsigned char>(c);
      static const char hex[] = "0123456789abcdef";
      if (b >= 32 && b < 127 && c != '\\' && c != '"')
        s += c;
      else
        s += std::string("\\x") + hex[b >> 4] + hex[b & 15];
    }
    s += "\")";
  }
  if (op.kind == Kind::WriteCase) s += op.flag ? "(true)" : "(false)";
  if (op.kind == Kind::WriteLimit) s += "(" + std::to_string(op.number) + ")";
  return s;
}

// Small limits are the ones short texts can reach, so 0 to 15 stand for themselves. Bytes 16 to 19
// give -16 to -19 to try negative writes, and the rest mean no limit.
std::int32_t limitFrom(std::uint8_t b) {
  if (b < 16) return b;
  if (b < 20) return -static_cast<std::int32_t>(b);
  return std::numeric_limits<std::int32_t>::max();
}

Op readOp(Reader& in, Kind kind) {
  Op op;
  op.kind = kind;
  switch (kind) {
    case Kind::WriteText: op.value = in.text(kMaxText); break;
    case Kind::WritePattern: op.value = in.text(kMaxPattern); break;
    case Kind::WriteCase: op.flag = (in.byte() & 1) != 0; break;
    case Kind::WriteLimit: op.number = limitFrom(in.byte()); break;
    // The other kinds take no operand and consume no byte, so the next byte is already the next
    // step's code.
    default: break;
  }
  return op;
}

void checkInvariants(const TGleaner& g) {
  const auto& matches = g.matches();
  for (std::size_t i = 1; i < matches.size(); ++i) {
    const TMatchPos& a = matches[i - 1];
    const TMatchPos& b = matches[i];
    check(a.position < b.position || (a.position == b.position && a.length < b.length),
          "the match list is sorted by position, then length, each entry once");
  }
  for (const TMatchPos& m : matches)
    check(m.position >= 1 && m.length >= 1, "a match has a position and a length of at least 1");
  // Nothing is asked of the cursor over an empty list, because findClose leaves it standing where
  // it was.
  if (!matches.empty())
    check(g.matchIndex() >= 0 && static_cast<std::size_t>(g.matchIndex()) < matches.size(),
          "the cursor lies within a non-empty match list");
}

void compare(const Model& model, const Driven& real, const TMatchPos& modelPos,
             const TMatchPos& realPos) {
  const TGleaner& g = real.gleaner;
  // The first failed check aborts, so the events come first: they show where the two sides parted,
  // the state only what came of it.
  check(real.log == model.log, "the events and their numbers");
  check(g.text() == model.text && g.pattern() == model.pattern &&
            g.caseSensitive() == model.caseSensitive && g.matchLimit() == model.limit,
        "the properties");
  check(detail::itemsOf(g.compiledPattern()) == model.items, "the compiled items");
  check(g.matches() == model.matches, "the match list equals the reference engine's");
  if (g.matchIndex() != model.cursor)
    fail("the cursor: expected " + std::to_string(model.cursor) + ", got " +
         std::to_string(g.matchIndex()));
  check(realPos == modelPos && real.nestedPos == model.nestedPos, "the caller's TMatchPos");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A static initializer, so the handler is installed once per process and not for each input.
  static const bool hooked = [] {
    setInformationHandler([](const std::string& message) { gInformation = message; });
    return true;
  }();
  (void)hooked;

  Reader in(data, size);
  // The context is a static string that outlives the call, so the steps of the previous input have
  // to be dropped.
  fuzz::context() = "steps:\n";
  Model model;
  Driven real;
  TMatchPos modelPos, realPos;
  for (int step = 0; step < 64 && !in.done(); ++step) {
    const std::uint8_t code = in.byte() % kCodeCount;
    if (code == kArmCode) {  // arm a handler on one event for the next operation it sees
      Arm arm;
      arm.armed = true;
      arm.event = static_cast<Event>(in.byte() % kEventCount);
      arm.onArgument = in.byte() % 8 + 1;
      arm.op = readOp(in, static_cast<Kind>(in.byte() % static_cast<int>(Kind::kNestedCount)));
      // Fired handlers stay in the list disarmed, so this allows four in a whole session, not four
      // at a time. The operands are read before the test, which keeps the following bytes aligned
      // with their steps.
      if (model.arms.size() >= 4) continue;
      // Each side gets its own copy, as trigger disarms the one it fires.
      model.arms.push_back(arm);
      real.arms.push_back(arm);
      fuzz::context() += std::string("  on ") + kEventNames[arm.event] +
                         (arm.event == FoundMatch ? " " + std::to_string(arm.onArgument) : "") +
                         ": " + describe(arm.op) + "\n";
      continue;
    }
    if (code == kPosCode) {
      const std::uint8_t position = in.byte();
      // Both sides start from the same odd value, so a find that should leave pos alone is caught
      // if it writes to it. The position is read in a statement of its own to fix the order of the
      // two bytes.
      modelPos = realPos = TMatchPos{position, in.byte()};
      fuzz::context() += "  pos = " + TGleaner::matchKey(realPos) + "\n";
      continue;
    }
    const Op op = readOp(in, static_cast<Kind>(code));
    fuzz::context() += "  " + describe(op) + "\n";

    model.log.clear();
    real.log.clear();
    gInformation.clear();
    Outcome expected;
    try {
      // The model goes first: if the reference would take too long, the input ends before the
      // component runs the same search.
      expected = run(model, op, modelPos);
    } catch (const OverBudget&) {
      return 0;
    }
    const std::string modelInformation = gInformation;
    gInformation.clear();

    // Taken before the step, since the step or one of its handlers may compile or drop the items.
    const bool wasPrepared = !real.gleaner.compiledPattern().parts().empty();
    const Outcome actual = run(real, op, realPos);
    // The empty log tells the step's own failure from a nested one: a handler that navigates after
    // dropping the items gets the same kind of message, but by then the outer move has logged its
    // event.
    if (op.kind == Kind::FindNext || op.kind == Kind::FindPrev || op.kind == Kind::FindLast)
      check((actual.error == 'G' && actual.message.find("You first have to call") != std::string::npos &&
             real.log.empty()) == !wasPrepared,
            "navigation fails, before any event, exactly when no pattern is compiled");
    check(gInformation == modelInformation, "the message of showPattern");

    checkInvariants(real.gleaner);
    if (!(actual == expected))
      fail(std::string("the outcome of the step: result, error and message: expected ") +
           (expected.error ? expected.error : '-') + " \"" + expected.message + "\" " +
           (expected.result ? "true" : "false") + ", got " + (actual.error ? actual.error : '-') +
           " \"" + actual.message + "\" " + (actual.result ? "true" : "false"));
    // Compared after failed steps too, so what an exception leaves behind in the list, cursor and
    // items has to match as well.
    compare(model, real, modelPos, realPos);
  }
  return 0;
}
