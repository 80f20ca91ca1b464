// Gleaner: wildcard search that finds every distinct match in a byte string,
// overlapping matches and matches that share a start included.
//
// PATTERN SYNTAX
//
//   c           any byte other than "*" and "?" stands for itself; there is no
//               escape character ("[", "]", "!", "#", "$", "," are literal here)
//   ?           exactly one byte of any value
//   *           any number of bytes of any value, none included
//   ?[body]     exactly one byte from the class that the body gives
//   *[body]     any number of bytes from the class (or exactly n, see "$n,")
//
//   A class body is a comma-separated list of elements:
//     c         one character, any character ("*[]]" is the set {]})
//     #n        the byte whose value is the low 8 bits of the number n,
//               decimal ("#65") or "$" hexadecimal ("#$41"); "#321" is "A".
//               n must first fit in 32 bits: "#4294967361" is refused
//     lo-hi     every byte from lo to hi, each end a character or a code;
//               reversed ends are swapped ("z-a" is "a-z")
//   Prefixes, in this order: "$n," (for "*[" only) takes exactly n bytes,
//   n >= 1; "$0," leaves the item variable ("*[$0,a]" is "*[a]", any number
//   of "a", not exactly none); "!," negates the set. A comma or hyphen as an element is written "#44" or
//   "#45", or in the doubled forms "a,,,b" (a, comma, b) and "a,-,b".
//   The body ends at the last "]" before the next "*[" or "?[".
//
//   Examples:
//     "a?c"                     "abc", "a-c", ...
//     "th*[a-z]e"               "the", "there", "thine", ...
//     "*[$3,0-9]"               exactly three digits
//     "<*[ ,#13,#10]meta*[!,>]>"  an HTML meta tag, also across line breaks
//
//   A literal "*" or "?" is written as a one-character class: "?[*]", "?[?]".
//   An empty body is the full set: "?[]" is "?", "*[]" is "*", and "*[$5]"
//   (a count and nothing else) is exactly five bytes of any value, "?????".
//
// MATCHES
//
//   A match is a start and a length of at least 1. Every distinct (start,
//   length) is reported once, ordered by start, then by length. TGleaner gives
//   1-based positions (TMatchPos), Matcher 0-based offsets (Match): "**" over
//   "ab" gives 1;1, 1;2, 2;1 from TGleaner and {0,1}, {0,2}, {1,1} from Matcher.
//
// CASE
//
//   When a search is not case-sensitive, the pattern text and the searched
//   bytes are folded with foldCase (ISO 8859-1 capitals to small letters).
//   A Matcher may fold "A"-"Z" only instead (CaseMode::ascii), which leaves
//   UTF-8 alone. Codes are digits and are not folded: "?[#65]" then never
//   matches.
//
// UTF-8 TEXT
//
//   A Matcher with MatchOptions::text = TextMode::utf8 reads the pattern and
//   the text as UTF-8: "?" is one character, "*" any run of whole characters,
//   "*[$3]" three characters, a class holds code points ("?[à-ÿ]", "#8364"
//   and "#$20AC" are the euro sign; "#321" is "Ł"). No match begins or ends
//   inside a character, and offsets and lengths stay in bytes: "?" over "é€"
//   gives {0,2} and {2,3}. A byte of no valid sequence is one character that
//   only "?", "*" and negated classes take. CaseMode::unicode folds by
//   Unicode simple case folding there ("k" finds the Kelvin sign, "ß" does
//   not find "ss"); latin1 folds the ISO 8859-1 capitals as characters.
//
// ERRORS
//
//   The library's own errors are an EGleaner (a gleaner::Exception, a
//   std::exception) whose what() names the class and the operation:
//     "TPatternPart.create: invalid pattern"           a malformed class, or a
//                                                      pattern of 2^31-1 bytes
//                                                      or more; offset() and
//                                                      reason() tell where, why
//     "TPatternPart.create: invalid pattern or empty"  create outside the text
//     "TGleaner.findNext: You first have to call the method findFirst"
//                                                      (findPrev, findLast alike)
//                                                      no pattern compiled
//     "TGleaner.findFirst: too many matches"           matchLimit or memoryLimit
//                                                      passed, or memory ran out
//                                                      while searching
//     "TGleaner.findFirst: text too long"              over 2147483647 bytes,
//                                                      which TMatchPos cannot hold
//     "Matcher.findAll: text too long"                 no longer raised: since
//                                                      2.0 a Matcher takes any size
//     "Matcher: too many matches"    MatchOptions::matchLimit or memoryBudget passed
//     "Matcher: search stopped"      MatchOptions::stop or the search's own
//                                    stop token requested
//   and an EListError "List index out of bounds (N)" from findPrev over a
//   list emptied under its cursor (see findPrev). Memory running out while a
//   pattern compiles is a std::bad_alloc, from TGleaner::findFirst and the
//   Matcher constructor: a compiled pattern of literals costs about 190 bytes
//   a pattern byte in TGleaner and 60 in Matcher (a 10 MB pattern, 1.9 GB).
//   A Matcher search for which memory runs out all the same (its working
//   memory, or a list within the budget that does not fit) throws
//   std::bad_alloc too. Exceptions thrown by handlers, visitors and a
//   Matcher's progress callback end the operation and pass through unchanged.
//
// TWO WAYS TO SEARCH
//
//   Matcher (Matcher.h): compiled once, immutable, safe to share between
//   threads; any text size, 0-based offsets, count, a lazy range, threads.
//
//     const gleaner::Matcher meta("<*[ ,#13,#10]meta*[!,>]>");
//     for (const gleaner::Match& m : meta.matches(page))
//       use(page.substr(m.offset, m.length));
//
//   MatcherSet (MatcherSet.h): many patterns with one set of options, each
//   match with the index of its pattern; the same searches as a Matcher.
//
//     const gleaner::MatcherSet alerts({"error*timeout", "disk ?ull"});
//     for (const gleaner::SetMatch& m : alerts.matches(log)) raise(m.pattern);
//
//   TGleaner: a stateful component with a cursor and events, for an owner
//   (a window) that steps through the matches one by one.
//
//     gleaner::TGleaner finder(nullptr);
//     finder.writeText(page);
//     finder.writePattern("a*c");
//     gleaner::TMatchPos pos;
//     for (bool ok = finder.findFirst(pos); ok; ok = finder.findNext(pos)) use(pos);

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "gleaner/Dialogs.h"
#include "gleaner/Exception.h"
#include "gleaner/Matcher.h"
#include "gleaner/MatcherSet.h"
#include "gleaner/TCharSet.h"
#include "gleaner/TComponent.h"
#include "gleaner/TMatchList.h"

namespace gleaner {

namespace detail {
class Engine;
}

// The one error class of the component and of the pattern compiler. what()
// is the message alone; a refused pattern also tells where and why, for a
// program that shows its user more than the message:
//   offset()  1-based offset in the pattern text of the element refused; for
//             a class, of its "*" or "?". 0 when no element is at fault (the
//             error is not about a pattern, the pattern is too long, or
//             TPatternPart::create was called outside the text).
//   reason()  a short text, one of: "unterminated class", "empty element",
//             "count prefix not a number", "count prefix too large",
//             "count prefix below 0", "nothing after the negation",
//             "range without an end",
//             "element neither a character, a code nor a range",
//             "code not a number", "code too large",
//             "class ends in a hyphen", "pattern too long",
//             "position outside the pattern";
//             empty when the error is not about a pattern.
//   patternIndex()  for a pattern of a MatcherSet, the 0-based index of the
//             refused pattern in the set; empty otherwise.
//   "ab*[x" gives offset 3, "unterminated class"; "?[a,,b]" offset 1,
//   "empty element". "Too large" is a number in one of the forms whose
//   value does not fit 32 bits: "*[$99999999999,a]" and "?[#$100000000]"
//   (past FFFFFFFF), "?[#2147483648]" (past 2147483647); leading zeros
//   are free ("?[#$0000000061]" is "a"). A count too large below 0
//   ("*[$-2147483649,a]") is "count prefix below 0".
class EGleaner : public Exception {
 public:
  explicit EGleaner(std::string message) : Exception(std::move(message)) {}
  EGleaner(std::string message, std::int32_t offset, std::string reason)
      : Exception(std::move(message)), offset_(offset), reason_(std::move(reason)) {}

  EGleaner(std::string message, std::int32_t offset, std::string reason, std::size_t patternIndex)
      : Exception(std::move(message)), offset_(offset), reason_(std::move(reason)),
        patternIndex_(patternIndex) {}

  std::int32_t offset() const noexcept { return offset_; }
  const std::string& reason() const noexcept { return reason_; }
  std::optional<std::size_t> patternIndex() const noexcept { return patternIndex_; }

 private:
  std::int32_t offset_ = 0;
  std::string reason_;
  std::optional<std::size_t> patternIndex_;
};

// Raised when a match list entry is read outside the list:
// "List index out of bounds (N)".
class EListError : public Exception {
 public:
  using Exception::Exception;
};


// ---------------------------------------------------------------------------
// Compiled patterns
// ---------------------------------------------------------------------------

// One item of a compiled pattern: how many bytes it takes and which values
// they may have. Owned by the TPattern that created it.
class TPatternPart : public TComponent {
 public:
  explicit TPatternPart(TComponent* owner) : TComponent(owner) {}

  // 0: any number of bytes, none included; n >= 1: exactly n bytes.
  std::int32_t count = 1;
  // The byte values the item accepts.
  TCharSet chars;

  // Compiles the element that begins at the 1-based `patternPos` of `text`
  // and leaves `patternPos` on the first character behind it.
  // Throws EGleaner "TPatternPart.create: invalid pattern or empty" when
  // `patternPos` lies outside `text`, and "TPatternPart.create: invalid
  // pattern" for a malformed class.
  void create(std::string_view text, std::int32_t& patternPos);
};

// A pattern text compiled into items, in the order of their elements.
class TPattern : public TComponent {
 public:
  explicit TPattern(TComponent* owner);
  ~TPattern() override;

  // The items, in compile order. Only complete items are ever in the list.
  const std::vector<TPatternPart*>& parts() const noexcept { return parts_; }

  // Frees every item, in index order from 0, and empties the list.
  void clear() noexcept;

  // Clears, then compiles the whole text, one item per element. Never folds.
  // At a bad element it throws that element's EGleaner; the items of the
  // elements before it stay in parts().
  void parse(std::string_view text);

  // Compiles the element at `patternPos` into a new item, advances
  // `patternPos` past it and appends the item. A failed item is not appended.
  void addPart(std::string_view text, std::int32_t& patternPos);

  // The report: "Pattern definition", two CR, then one line per item, such as
  // "1. part: count: 1; chars: [#97]", each ended by CR.
  std::string definition() const;

  // Shows definition() as a modal information message (see Dialogs.h).
  void showDefinition() const;

 private:
  std::vector<TPatternPart*> parts_;
};

// ---------------------------------------------------------------------------
// TGleaner: the search component
// ---------------------------------------------------------------------------

using EFoundMatch = std::function<void(std::int32_t matchesFound)>;
using EBeforeFindFirst = std::function<void()>;
using EAfterFindFirst = std::function<void(std::int32_t matchCount)>;
using EBeforeFindPrev = std::function<void(std::int32_t actMatch)>;
using EAfterFindPrev = std::function<void(std::int32_t actMatch)>;
using EBeforeFindNext = std::function<void(std::int32_t actMatch)>;
using EAfterFindNext = std::function<void(std::int32_t actMatch)>;
using EBeforeFindLast = std::function<void(std::int32_t actMatch)>;
using EAfterFindLast = std::function<void(std::int32_t actMatch)>;
using ETextChanged = std::function<void()>;
using EPatternChanged = std::function<void()>;
using ECaseSensitiveChanged = std::function<void()>;

// Holds a text, a pattern and a case mode; findFirst compiles the pattern and
// lists every match with a cursor on the first, findNext / findPrev /
// findLast move the cursor. Each step is announced through an event, raised
// through a virtual Do... operation that a derived class may override.
//
// The component is "prepared" while its compiled pattern holds items: from a
// findFirst with a non-empty pattern (also one that stopped at a bad element
// after its first) until a change of text, pattern or caseSensitive, or
// findClose. Navigation throws EGleaner exactly while it is not prepared.
// Whenever the match list is not empty, the cursor lies inside it.
//
// Handlers run synchronously inside the operation that raises their event; an
// exception thrown by a handler ends that operation there. A handler may change
// the component or call its operations, also from OnFoundMatch: a running
// search goes on with the text, pattern and mode it started with. A change of
// text, pattern or caseSensitive made in OnBeforeFindFirst leaves that search
// empty: it searches what the component holds once the handler is done, and
// the change discarded the compiled pattern.
// One thread at a time.
class TGleaner : public TComponent {
 public:
  explicit TGleaner(TComponent* owner);
  ~TGleaner() override;

  // --- properties -----------------------------------------------------------

  // The searched text, stored exactly as written.
  const std::string& text() const noexcept { return *FSearchText; }
  // The pattern text, stored exactly as written.
  const std::string& pattern() const noexcept { return FPatternText; }
  // False (the default): pattern and text are folded with foldCase.
  bool caseSensitive() const noexcept { return FMatchCase; }

  // Each writer, when the value is new: discards the compiled pattern, stores
  // the value, raises its change event. The match list and the cursor stay.
  // When not case-sensitive, writeText compares foldCase(text()) with `value`
  // as passed: writing the folded form of the current text is no change;
  // writing the current text again is one when it holds capitals.
  void writeText(std::string_view value);
  void writePattern(std::string_view value);
  void writeCaseSensitive(bool value);

  // At most this many matches in one search (default and largest 2147483647).
  // A search that would record one more throws EGleaner
  // "TGleaner.findFirst: too many matches". Values below 0 count as 0.
  std::int32_t matchLimit() const noexcept { return FMatchLimit; }
  void writeMatchLimit(std::int32_t value) noexcept;

  // At most this many bytes for the match list of one search, counted as it
  // grows at 8 bytes a match (default: half the memory the process may take,
  // the lower of the physical memory and its control group's limit, read
  // once per process). A search whose list would pass it throws the same EGleaner
  // "TGleaner.findFirst: too many matches", with the same state kept, as one
  // that passes matchLimit: below the budget, a huge search fails cleanly
  // instead of growing until the system kills the process.
  std::size_t memoryLimit() const noexcept { return FMemoryLimit; }
  void writeMemoryLimit(std::size_t bytes) noexcept;

  // --- state, read only -----------------------------------------------------

  // The items compiled by the last findFirst; empty while not prepared.
  const TPattern& compiledPattern() const noexcept { return *FCompiledPattern; }
  // The match list of the last search, by position, then length.
  const TMatchList& matches() const noexcept { return FMatches; }
  // The cursor: 0-based index of the current match.
  std::int32_t matchIndex() const noexcept { return FMatchIndex; }
  // The entry at `index` of the match list. Throws EListError
  // "List index out of bounds (index)" outside the list.
  TMatchPos match(std::int32_t index) const;
  // An entry written as its key, "position;length", such as "12;5".
  static std::string matchKey(const TMatchPos& match);

  // --- operations -----------------------------------------------------------

  // Shows the report of the compiled pattern (TPattern::definition) as an
  // information message, or "Pattern is not defined yet." when none is
  // compiled. Never throws on its own.
  void showPattern();

  // Compiles the pattern (folded when not case-sensitive), raises
  // OnBeforeFindFirst, sets the cursor to 0 and `pos` to position 1, length 0,
  // lists every match (OnFoundMatch with 1, 2, ... for each), writes the
  // first into `pos`, raises OnAfterFindFirst with the count. Returns whether
  // there is a match.
  // Throws the compiler's EGleaner on a bad pattern, and std::bad_alloc when
  // memory runs out while the pattern compiles: both before any event, with
  // the cursor, the match list and `pos` unchanged, and the items compiled
  // before the failure kept (prepared when there is at least one). Throws
  // EGleaner "TGleaner.findFirst: too many matches" when matchLimit or
  // memoryLimit is passed or memory runs out while searching, and
  // "TGleaner.findFirst: text too long" for a text over 2147483647 bytes;
  // both leave the match list, the cursor and `pos` as they were. Not so
  // when the limit is passed by a findFirst that a handler calls: that error
  // leaves the handler, and so ends this search as a handler's error does,
  // with the cursor 0 and `pos` at position 1, length 0.
  bool findFirst(TMatchPos& pos);

  // Move the cursor one back, one forward, or to the last match, write the new
  // current match into `pos` and return true; when the cursor cannot move they
  // leave `pos` alone and return false. Each raises its before-event with the
  // 1-based number of the current match, and its after-event with the number
  // after the move, also when the cursor did not move.
  // Throw EGleaner "TGleaner.findPrev: You first have to call the method
  // findFirst" (findNext, findLast alike) before any event while not prepared.
  // Over an empty list only findPrev moves, when the cursor is above 0, and
  // its read then throws EListError "List index out of bounds (N)" before the
  // after-event, leaving `pos` alone. The list is empty under such a cursor
  // after findClose followed by a findFirst that stopped at a bad element
  // after compiling one (prepared again, over the emptied list), and when a
  // handler of OnBeforeFindPrev calls findClose.
  bool findPrev(TMatchPos& pos);
  bool findNext(TMatchPos& pos);
  bool findLast(TMatchPos& pos);

  // Discards the compiled pattern and empties the match list; the cursor stays
  // where it was, over the empty list, and no event is raised.
  void findClose() noexcept;

  // --- events ---------------------------------------------------------------

  EFoundMatch OnFoundMatch;
  EBeforeFindFirst OnBeforeFindFirst;
  EAfterFindFirst OnAfterFindFirst;
  EBeforeFindPrev OnBeforeFindPrev;
  EAfterFindPrev OnAfterFindPrev;
  EBeforeFindNext OnBeforeFindNext;
  EAfterFindNext OnAfterFindNext;
  EBeforeFindLast OnBeforeFindLast;
  EAfterFindLast OnAfterFindLast;
  ETextChanged OnTextChanged;
  EPatternChanged OnPatternChanged;
  ECaseSensitiveChanged OnCaseSensitiveChanged;

 protected:
  // Each calls its event's handler, if one is set, with its argument.
  virtual void DoFoundMatch(std::int32_t matchesFound);
  virtual void DoBeforeFindFirst();
  virtual void DoAfterFindFirst(std::int32_t matchCount);
  virtual void DoBeforeFindPrev(std::int32_t actMatch);
  virtual void DoAfterFindPrev(std::int32_t actMatch);
  virtual void DoBeforeFindNext(std::int32_t actMatch);
  virtual void DoAfterFindNext(std::int32_t actMatch);
  virtual void DoBeforeFindLast(std::int32_t actMatch);
  virtual void DoAfterFindLast(std::int32_t actMatch);
  virtual void DoTextChanged();
  virtual void DoPatternChanged();
  virtual void DoCaseSensitiveChanged();

 private:
  class MatchCollector;
  std::int32_t collectMatches(MatchCollector& collector, const detail::Engine& engine,
                              const std::string& text);
  std::shared_ptr<const detail::Engine> engineFor(const TPattern& pattern);
  void readEntry(TMatchPos& pos) const;
  // The one way the match list is replaced: swaps `with` in and counts it.
  void replaceMatches(TMatchList& with) noexcept;
  // The matches one search may record: matchLimit, or fewer when the list
  // would pass memoryLimit.
  std::int64_t matchBudget() const noexcept;
  // A navigation step: the new cursor for a cursor and a list size, or kStay.
  using Move = std::int64_t (*)(std::int64_t index, std::int64_t count);
  static constexpr std::int64_t kStay = -1;
  bool navigate(TMatchPos& pos, const char* unprepared, void (TGleaner::*before)(std::int32_t),
                void (TGleaner::*after)(std::int32_t), Move move);
  bool prepared() const noexcept { return !FCompiledPattern->parts().empty(); }

  // Shared so that a search keeps reading the text it started with while a
  // handler assigns a new one.
  std::shared_ptr<const std::string> FSearchText;
  std::string FPatternText;
  TPattern* FCompiledPattern;
  bool FMatchCase = false;
  TMatchList FMatches;
  // The blocks of the list that the last search replaced, for the next one.
  TMatchList FSpareBlocks;
  std::int32_t FMatchIndex = 0;
  std::int32_t FMatchLimit = 2147483647;
  std::size_t FMemoryLimit;
  // Counts the replacements of FMatches, so that a failed search can tell
  // whether a handler replaced the list under it.
  std::uint64_t FListVersion = 0;
  // The items of the last search, planned and prepared for the engine.
  std::shared_ptr<const detail::Engine> FEngine;
};

}  // namespace gleaner
