// Matcher: a pattern compiled once, searched over texts of any size, by any
// number of threads at once. Included by UGleaner.h, whose top is the manual
// of the pattern syntax.
#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <ranges>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "gleaner/CaseMode.h"
#include "gleaner/TextMode.h"

namespace gleaner {

// One match: the 0-based offset of its first byte and its length (at least
// 1), so text.substr(m.offset, m.length) is the matched text. Ordered by
// offset, then length, the order in which every search hands them out.
struct Match {
  std::size_t offset = 0;
  std::size_t length = 0;
  friend constexpr auto operator<=>(const Match&, const Match&) = default;
};

// How a Matcher compiles and searches.
struct MatchOptions {
  // exact; latin1 folds ISO 8859-1 capitals as TGleaner does; ascii folds
  // "A"-"Z" only and leaves bytes of 128 and above alone (safe on UTF-8);
  // unicode folds by Unicode simple case folding, in TextMode::utf8 only
  // (EGleaner "Matcher: unicode case needs UTF-8 text" otherwise). In
  // TextMode::utf8, latin1 folds the ISO 8859-1 capitals as characters.
  CaseMode caseMode = CaseMode::latin1;
  // bytes: "?" is one byte. utf8: the pattern and the text are read as
  // UTF-8 (an invalid byte in the pattern is refused with its offset,
  // reason "invalid UTF-8"); "?" is one character, "*" any run of whole
  // characters, "*[$N]" N characters, classes hold code points ("#N" is
  // code point N; one above U+10FFFF or a surrogate is refused, reason
  // "code not a character"); no match begins or ends inside a character. A
  // text byte of no valid sequence is one character, which only "?", "*"
  // and negated classes take. Offsets and lengths, minLength() and
  // maxLength() included, stay in bytes.
  TextMode text = TextMode::bytes;
  // A search that would hand out one match more throws EGleaner
  // "Matcher: too many matches" (forEach and matches() first hand out these).
  std::size_t matchLimit = std::numeric_limits<std::size_t>::max();
  // Bytes that findAll may take for matches: its list and the matches it
  // keeps while counting, together. A search whose list would not fit
  // throws EGleaner "Matcher: too many matches" as soon as its count passes
  // what fits, before the list is made. The working memory of a search is
  // not counted here: it grows with the text and the pattern, never with the
  // number of matches. 0: half the memory the process may take, the lower
  // of the physical memory and its control group's limit (see
  // SystemMemory.h).
  std::size_t memoryBudget = 0;
  // Threads one search uses; 0: as many as the CPUs the compiling thread may
  // run on (sched_getaffinity, so taskset narrows it). More than 4 x those
  // CPUs are taken as 4 x: a thread past that only waits for a CPU
  // (options() keeps the number as given). Results come in the same order.
  unsigned threads = 1;
  // Watched by every search of this Matcher and of its copies: once a stop
  // is requested, each of them throws EGleaner "Matcher: search stopped",
  // then and from then on. To stop one search alone, pass a token to that
  // search instead.
  std::stop_token stop{};
  // When set, called now and then during a search, on the thread that
  // called the search only, with the number of starts (text offsets)
  // searched so far: it never falls, never passes the text size, and a
  // search that completes calls it last with the text size, and with the
  // text size only then. Also called where nothing matches, so a stop
  // requested from it ends such a search early too: a stop requested from
  // any call before that last one ends the search. Its exceptions leave the
  // search.
  std::function<void(std::size_t startsDone)> progress{};
  // Keeps every match within one line: no item matches a line feed, and a
  // match never ends on a carriage return that a line feed follows (CR LF is
  // one line ending). The matches are then those of each line on its own.
  bool withinLines = false;
};

// The text a search reads: a string_view, or a span of bytes (std::byte or
// unsigned char), or anything that converts to one of them. Only viewed.
class TextView {
 public:
  template <class T>
    requires std::convertible_to<const T&, std::string_view> ||
             std::convertible_to<const T&, std::span<const std::byte>> ||
             std::convertible_to<const T&, std::span<const unsigned char>>
  TextView(const T& text) noexcept {  // NOLINT: implicit on purpose
    if constexpr (std::convertible_to<const T&, std::string_view>) {
      chars_ = std::string_view(text);
    } else if constexpr (std::convertible_to<const T&, std::span<const std::byte>>) {
      const std::span<const std::byte> bytes(text);
      chars_ = {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
    } else {
      const std::span<const unsigned char> bytes(text);
      chars_ = {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
    }
  }
  std::string_view chars() const noexcept { return chars_; }

 private:
  std::string_view chars_;
};

// A visitor of forEach: called with each Match; returns void, or bool where
// false stops the search. Any other result (int included) is refused.
template <class V>
concept MatchVisitor =
    std::invocable<V&, const Match&> &&
    (std::same_as<std::invoke_result_t<V&, const Match&>, void> ||
     std::same_as<std::invoke_result_t<V&, const Match&>, bool>);

namespace detail {
// A text that may die before a lazy range over it is walked: an rvalue that
// is neither a pointer, nor a TextView, nor a borrowed range (string_view,
// span: views whose bytes live elsewhere). A temporary of a class that owns
// its bytes is one, whatever it converts to.
template <class T>
concept MayDieBeforeTheWalk = !std::is_lvalue_reference_v<T> &&
                              !std::is_pointer_v<std::remove_cvref_t<T>> &&
                              !std::same_as<std::remove_cvref_t<T>, TextView> &&
                              !std::ranges::borrowed_range<std::remove_cvref_t<T>>;

struct MatcherState;
struct MatcherAccess;
class MatchCursor;
// Receives the matches of one start with lengths first..last; false stops.
using BatchVisit = bool (*)(void* context, std::size_t offset, std::size_t first, std::size_t last);
}  // namespace detail

// The matches of one text, found while it is walked: begin() starts the
// search, each step finds the next match. Nothing but a bounded buffer is
// kept, however many matches there are, and each start runs once: past the
// first chunk of the text (or its first 1024 batches of matches), threads
// run the search ahead of the walk; dropping the last iterator stops and
// joins them. The text must outlive the walk.
class MatchRange {
 public:
  class iterator {
   public:
    using value_type = Match;
    using difference_type = std::ptrdiff_t;
    using iterator_concept = std::input_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using reference = const Match&;
    using pointer = const Match*;

    iterator() = default;
    const Match& operator*() const noexcept { return current_; }
    const Match* operator->() const noexcept { return &current_; }
    iterator& operator++() {
      if (current_.length < last_) ++current_.length;
      else nextBatch();
      return *this;
    }
    void operator++(int) { ++*this; }
    friend bool operator==(const iterator& it, std::default_sentinel_t) noexcept {
      return it.cursor_ == nullptr;
    }

   private:
    friend class MatchRange;
    explicit iterator(std::shared_ptr<detail::MatchCursor> cursor);
    void nextBatch();

    std::shared_ptr<detail::MatchCursor> cursor_;
    Match current_;
    std::size_t last_ = 0;  // the last length of the current batch
  };

  iterator begin() const;
  std::default_sentinel_t end() const noexcept { return {}; }

 private:
  friend class Matcher;
  MatchRange(std::shared_ptr<const detail::MatcherState> state, std::string_view text,
             std::stop_token stop)
      : state_(std::move(state)), text_(text), stop_(std::move(stop)) {}
  std::shared_ptr<const detail::MatcherState> state_;
  std::string_view text_;
  std::stop_token stop_;
};

// A pattern compiled once with TGleaner's compiler: the same matches in the
// same order (as 0-based offsets), the same EGleaner messages, no events.
// Immutable; copies are cheap and share the compiled pattern, and any number
// of threads may search one Matcher (or its copies) at the same time.
//
// Every search takes an optional std::stop_token of its own, watched beside
// MatchOptions::stop: a stop requested on it ends that search alone, and
// never changes what later searches do. A search whose stop is requested
// before it starts throws at once, on an empty text too.
//
// Errors of the searches: EGleaner "Matcher: too many matches" (matchLimit or
// memoryBudget passed), EGleaner "Matcher: search stopped" (stop requested),
// std::bad_alloc when memory runs out all the same; the exceptions of a
// visitor and of the progress callback pass through. A failed search leaves
// the Matcher as it was.
class Matcher {
 public:
  // Compiles `pattern`, folded first as options.caseMode folds texts.
  // Throws EGleaner with the compiler's messages (and offset() and reason())
  // on a malformed pattern. An empty pattern has no items and matches nothing.
  explicit Matcher(std::string_view pattern, MatchOptions options = {});
  // The 1.x form: CaseMode::exact when caseSensitive, else latin1.
  Matcher(std::string_view pattern, bool caseSensitive);

  // Every match, by offset, then length. The list is counted first and made
  // once at its exact size, 16 bytes a match. While counting, findAll keeps
  // up to 2^20 matches (16 MiB), so that a search with few matches runs
  // once; where they pass one in 128 starts, the starts left are counted
  // without listing them, and listed once. The list and what is kept stay
  // within memoryBudget together.
  // Beside them, the search takes its working memory, which does not grow
  // with the number of matches.
  std::vector<Match> findAll(TextView text, std::stop_token stop = {}) const;

  // The number of matches, without a list.
  std::size_t count(TextView text, std::stop_token stop = {}) const;

  // The matches one by one, for range-for; see MatchRange. The stop token is
  // watched while the range is walked.
  // Takes only a text that cannot die before the range is walked: an
  // lvalue, a pointer, a std::string_view, a std::span or another borrowed
  // range (std::ranges::borrowed_range). Every other temporary is refused at
  // compile time: a std::string, a std::vector, an std::array, and a class
  // that converts to std::string_view, since it may own the bytes it shows.
  // A caller with a converting temporary that does not own its bytes passes
  // a std::string_view of it explicitly.
  MatchRange matches(TextView text, std::stop_token stop = {}) const;
  template <class Text>
    requires detail::MayDieBeforeTheWalk<Text>
  MatchRange matches(Text&&, std::stop_token = {}) const = delete;

  // Hands each match to `visit` in the order of findAll, as soon as it is
  // there, on the calling thread; a visitor that returns false stops the
  // search. Each start runs once: on one thread the visitor is called from
  // the search itself; on several, the threads run ahead of the visitor
  // within a bounded buffer.
  template <MatchVisitor Visit>
  void forEach(TextView text, Visit&& visit, std::stop_token stop = {}) const {
    using V = std::remove_reference_t<Visit>;
    run(text.chars(),
        [](void* context, std::size_t offset, std::size_t first, std::size_t last) -> bool {
          V& f = *static_cast<V*>(context);
          for (std::size_t length = first;; ++length) {
            if constexpr (std::is_void_v<std::invoke_result_t<V&, const Match&>>) {
              f(Match{offset, length});
            } else {
              if (!f(Match{offset, length})) return false;
            }
            if (length == last) return true;
          }
        },
        const_cast<void*>(static_cast<const void*>(std::addressof(visit))), std::move(stop));
  }

  const std::string& pattern() const noexcept;
  const MatchOptions& options() const noexcept;
  CaseMode caseMode() const noexcept;
  bool caseSensitive() const noexcept { return caseMode() == CaseMode::exact; }
  // Number of compiled items; 0 for an empty pattern.
  std::size_t itemCount() const noexcept;
  // The fewest and the most bytes a match can take; no most when the
  // pattern holds a variable item.
  std::size_t minLength() const noexcept;
  std::optional<std::size_t> maxLength() const noexcept;
  // The report of TPattern::definition() for this pattern.
  std::string definition() const;

 private:
  friend struct detail::MatcherAccess;
  void run(std::string_view text, detail::BatchVisit visit, void* context, std::stop_token stop) const;

  std::shared_ptr<const detail::MatcherState> state_;
};

// One-off search: Matcher(pattern, options).findAll(text).
std::vector<Match> findAll(TextView text, std::string_view pattern, MatchOptions options = {});
std::vector<Match> findAll(TextView text, std::string_view pattern, bool caseSensitive);

}  // namespace gleaner
