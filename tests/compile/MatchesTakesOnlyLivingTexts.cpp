// Compiled once per case: REFUSED_* must not compile (a lazy range over a
// temporary that owns its bytes would read freed memory), TAKEN_* must.
#include <array>
#include <cstddef>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gleaner/Matcher.h"
#include "gleaner/MatcherSet.h"

// Owns its bytes and shows them as a string_view: a temporary of it dies
// with its string.
struct Owner {
  std::string s;
  operator std::string_view() const { return s; }
};
// Shows bytes it does not own, but the compiler cannot tell it from Owner.
struct Viewer {
  const char* p;
  operator std::string_view() const { return p; }
};

// Taking the range by value makes each case check the type that matches() returns, and the loop
// makes its iterators compile too.
void walk(gleaner::MatchRange range) {
  for (const gleaner::Match& m : range) (void)m;
}

void walk(gleaner::SetMatchRange range) {
  for (const gleaner::SetMatch& m : range) (void)m;
}

// The build defines one case macro, and only that branch is compiled. The locals are marked
// maybe_unused because a branch uses few of them.
void cases(const gleaner::Matcher& matcher, [[maybe_unused]] const gleaner::MatcherSet& set) {
  [[maybe_unused]] std::string text = "abc";
  [[maybe_unused]] const std::vector<unsigned char> bytes(100000, 'a');
  [[maybe_unused]] std::array<unsigned char, 4> array{};
#if defined(REFUSED_STRING)
  walk(matcher.matches(std::string("abc")));
#elif defined(REFUSED_MOVED_STRING)
  // The string itself outlives the call here, but an rvalue is refused by its value category,
  // whatever it refers to.
  walk(matcher.matches(std::move(text)));
#elif defined(REFUSED_CONST_STRING)
  // A const rvalue does not bind to a std::string&& parameter but does bind to const std::string&,
  // so it needs a case of its own.
  walk(matcher.matches(static_cast<const std::string&&>(text)));
#elif defined(REFUSED_STRING_WITH_STOP)
  walk(matcher.matches(std::string("abc"), std::stop_token()));
#elif defined(REFUSED_BYTE_VECTOR)
  // Written as a direct loop: before C++23 the vector dies once the range is initialised, ahead of
  // the first step. In walk(...) a temporary would last until the call returns.
  for (auto m : matcher.matches(std::vector<unsigned char>(100000, 'a'))) (void)m;
#elif defined(REFUSED_STD_BYTE_VECTOR)
  walk(matcher.matches(std::vector<std::byte>(8)));
#elif defined(REFUSED_CHAR_VECTOR)
  walk(matcher.matches(std::vector<char>(8, 'a')));
#elif defined(REFUSED_ARRAY)
  walk(matcher.matches(std::array<unsigned char, 4>{}));
#elif defined(REFUSED_UNSIGNED_STRING)
  walk(matcher.matches(std::basic_string<unsigned char>(4, 'a')));
#elif defined(REFUSED_OWNING_CONVERTIBLE)
  walk(matcher.matches(Owner{"abc"}));
#elif defined(REFUSED_VIEWING_CONVERTIBLE)
  walk(matcher.matches(Viewer{"abc"}));
#elif defined(TAKEN_STRING_LVALUE)
  walk(matcher.matches(text));
#elif defined(TAKEN_CONST_VECTOR_LVALUE)
  walk(matcher.matches(bytes));
#elif defined(TAKEN_ARRAY_LVALUE)
  walk(matcher.matches(array));
#elif defined(TAKEN_VIEWS)
  // These arguments are temporaries as well, but destroying a view leaves the bytes it shows alive
  // in text or bytes.
  walk(matcher.matches(std::string_view(text)));
  walk(matcher.matches(std::span<const unsigned char>(bytes)));
  walk(matcher.matches(std::as_bytes(std::span(bytes))));
  walk(matcher.matches(gleaner::TextView(text)));
#elif defined(TAKEN_BORROWED_RANGE)
  // A subrange is a borrowed range: its iterators stay valid after the subrange object is gone.
  walk(matcher.matches(std::ranges::subrange(bytes.data(), bytes.data() + bytes.size())));
#elif defined(TAKEN_CONVERTIBLES_AS_VIEWS)
  // The same two types as in the refused cases: Owner passes as a named object, Viewer once the
  // caller converts it to a string_view.
  const Owner owner{"abc"};
  walk(matcher.matches(owner));
  walk(matcher.matches(std::string_view(Viewer{"abc"})));
#elif defined(TAKEN_LITERAL_AND_POINTER)
  walk(matcher.matches("abc"));
  walk(matcher.matches(text.c_str()));
#elif defined(TAKEN_TEMPORARIES_BY_EAGER_SEARCHES)
  (void)matcher.count(std::string("abc"));
  (void)matcher.findAll(std::vector<unsigned char>(8, 'a'));
  // An eager search is over before the full expression ends, and the temporary lives until then.
  matcher.forEach(std::string("abc"), [](gleaner::Match) {});
  (void)matcher.count(Owner{"abc"});
#elif defined(REFUSED_SET_STRING)
  walk(set.matches(std::string("abc")));
#elif defined(REFUSED_SET_OWNING_CONVERTIBLE)
  // MatcherSet has its own matches(), so its refusals and acceptances are compiled separately from
  // those of Matcher.
  walk(set.matches(Owner{"abc"}));
#elif defined(TAKEN_SET_LVALUE_AND_VIEWS)
  walk(set.matches(text));
  walk(set.matches(std::string_view(text)));
  (void)set.findAll(std::string("abc"));
  set.forEach(std::string("abc"), [](const gleaner::SetMatch&) {});
#else
#error "no case chosen"
#endif
}
