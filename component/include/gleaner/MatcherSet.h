// MatcherSet: many patterns compiled once with one MatchOptions, searched
// together over a text; every match tells which pattern made it. Included by
// UGleaner.h.
#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <ranges>
#include <stop_token>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "gleaner/Matcher.h"

namespace gleaner {

// One match of a set: the 0-based offset of its first byte, its length (at
// least 1) and the 0-based index of the pattern that made it, in the order
// the set was built from. Ordered by offset, then length, then pattern, the
// order in which every search of a set hands them out.
struct SetMatch {
  std::size_t offset = 0;
  std::size_t length = 0;
  std::size_t pattern = 0;
  friend constexpr auto operator<=>(const SetMatch&, const SetMatch&) = default;
};

// A visitor of MatcherSet::forEach: called with each SetMatch; returns void,
// or bool where false stops the search.
template <class V>
concept SetMatchVisitor =
    std::invocable<V&, const SetMatch&> &&
    (std::same_as<std::invoke_result_t<V&, const SetMatch&>, void> ||
     std::same_as<std::invoke_result_t<V&, const SetMatch&>, bool>);

namespace detail {
struct SetState;
class SetCursor;
}  // namespace detail

// The matches of a set over one text, found while it is walked, in the order
// of MatcherSet::findAll; begin() starts the search. Nothing but bounded
// buffers is kept, however many matches there are. The text must outlive
// the walk.
class SetMatchRange {
 public:
  class iterator {
   public:
    using value_type = SetMatch;
    using difference_type = std::ptrdiff_t;
    using iterator_concept = std::input_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using reference = const SetMatch&;
    using pointer = const SetMatch*;

    iterator() = default;
    const SetMatch& operator*() const noexcept { return current_; }
    const SetMatch* operator->() const noexcept { return &current_; }
    iterator& operator++() {
      advance();
      return *this;
    }
    void operator++(int) { ++*this; }
    friend bool operator==(const iterator& it, std::default_sentinel_t) noexcept {
      return it.cursor_ == nullptr;
    }

   private:
    friend class SetMatchRange;
    explicit iterator(std::shared_ptr<detail::SetCursor> cursor);
    void advance();

    std::shared_ptr<detail::SetCursor> cursor_;
    SetMatch current_;
  };

  iterator begin() const;
  std::default_sentinel_t end() const noexcept { return {}; }

 private:
  friend class MatcherSet;
  SetMatchRange(std::shared_ptr<const detail::SetState> state, std::string_view text,
                std::stop_token stop)
      : state_(std::move(state)), text_(text), stop_(std::move(stop)) {}
  std::shared_ptr<const detail::SetState> state_;
  std::string_view text_;
  std::stop_token stop_;
};

// Patterns compiled once, each as a Matcher with the same MatchOptions would
// compile it, and searched together: a set of one pattern finds exactly that
// Matcher's matches, and every pattern of a set finds its own matches, as if
// searched alone. Identical patterns are separate entries, each reporting
// its matches under its own index. A set of no patterns is allowed and finds
// nothing. Immutable; copies are cheap and share the compiled set, and any
// number of threads may search one set (or its copies) at the same time.
//
// The options are a Matcher's, over the whole set:
//   matchLimit    counts the matches of all the patterns together: a search
//                 that would hand out one match more than that throws
//                 EGleaner "Matcher: too many matches";
//   memoryBudget  bounds findAll's list, 24 bytes (sizeof(SetMatch)) a
//                 match: a search whose list would not fit throws the same
//                 error before the list is made;
//   threads, stop and withinLines as for a Matcher;
//   progress      called with the starts searched so far as one search of
//                 the text: it never falls, never passes the text size, and
//                 is called last with the text size once every pattern is
//                 searched, and with the text size only then.
// Every search takes an optional stop token of its own, as a Matcher's does,
// and throws what a Matcher's search throws.
class MatcherSet {
 public:
  // Compiles every pattern of `patterns` in order, each as
  // Matcher(pattern, options) would. A malformed pattern throws EGleaner with
  // the compiler's message, offset() and reason() within that pattern, and
  // patternIndex() its 0-based index in `patterns`; the first bad pattern in
  // order is the one reported. An error of the options alone (such as
  // "Matcher: unicode case needs UTF-8 text") is thrown without an index,
  // for an empty set too.
  template <std::ranges::input_range Patterns>
    requires std::convertible_to<std::ranges::range_reference_t<Patterns>, std::string_view>
  explicit MatcherSet(Patterns&& patterns, MatchOptions options = {})
      : MatcherSet(Compiled{}, views(patterns), std::move(options)) {}
  MatcherSet(std::initializer_list<std::string_view> patterns, MatchOptions options = {})
      : MatcherSet(Compiled{}, std::vector<std::string_view>(patterns), std::move(options)) {}

  // One count per pattern, by index: pattern i's count is that of
  // Matcher(pattern i).count(text).
  std::vector<std::size_t> count(TextView text, std::stop_token stop = {}) const;

  // Every match of every pattern, by offset, then length, then pattern. The
  // list is counted first and made once at its size.
  std::vector<SetMatch> findAll(TextView text, std::stop_token stop = {}) const;

  // The matches one by one in the order of findAll, for range-for; see
  // SetMatchRange. Takes only a text that cannot die before the walk, as
  // Matcher::matches does.
  SetMatchRange matches(TextView text, std::stop_token stop = {}) const;
  template <class Text>
    requires detail::MayDieBeforeTheWalk<Text>
  SetMatchRange matches(Text&&, std::stop_token = {}) const = delete;

  // Hands each match to `visit` in the order of findAll, on the calling
  // thread; a visitor that returns false stops the search.
  template <SetMatchVisitor Visit>
  void forEach(TextView text, Visit&& visit, std::stop_token stop = {}) const {
    for (const SetMatch& match : matches(text.chars(), std::move(stop))) {
      if constexpr (std::is_void_v<std::invoke_result_t<Visit&, const SetMatch&>>) {
        visit(match);
      } else {
        if (!visit(match)) return;
      }
    }
  }

  // The number of patterns, and each pattern as given.
  std::size_t size() const noexcept;
  bool empty() const noexcept { return size() == 0; }
  const std::string& pattern(std::size_t index) const;
  const MatchOptions& options() const noexcept;

 private:
  struct Compiled {};
  MatcherSet(Compiled, const std::vector<std::string_view>& patterns, MatchOptions options);
  template <class Patterns>
  static std::vector<std::string_view> views(Patterns& patterns) {
    std::vector<std::string_view> out;
    for (auto&& pattern : patterns) out.emplace_back(std::string_view(pattern));
    return out;
  }

  std::shared_ptr<const detail::SetState> state_;
};

}  // namespace gleaner
