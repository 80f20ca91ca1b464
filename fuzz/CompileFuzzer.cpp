// The pattern compiler on arbitrary bytes, in both modes: it either yields
// items or throws EGleaner with one of its two messages; nothing else escapes,
// and the component's TPattern, the Matcher and the element loop agree.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compile/ElementCompiler.h"
#include "FuzzCheck.h"
#include "Messages.h"
#include "compile/PatternReport.h"
#include "gleaner/UGleaner.h"

namespace {

using namespace gleaner;
using fuzz::check;
using fuzz::fail;

constexpr std::string_view kInvalid = detail::message::kInvalidPattern;
constexpr std::string_view kInvalidOrEmpty = detail::message::kInvalidPatternOrEmpty;

// An empty error means the whole text compiled; with an error set, items still holds what came
// before the bad element.
struct Outcome {
  std::vector<detail::PatternItem> items;  // the items compiled before any error
  std::optional<std::string> error;
};

// Compiles element by element, checking how each element moves the position.
Outcome compileByElements(std::string_view text) {
  Outcome out;
  // Positions are 1-based: text[pos - 1] is the character at pos and text[pos] the one behind it.
  std::int32_t pos = 1;
  while (static_cast<std::size_t>(pos) <= text.size()) {
    const std::int32_t before = pos;
    const char c = text[static_cast<std::size_t>(pos) - 1];
    // Taken before compileElement moves pos. In "*[a]" at position 1 the '[' is text[1]; for a '*'
    // that ends the text the length test is false, so nothing behind the text is read.
    const bool opener = (c == '*' || c == '?') && static_cast<std::size_t>(pos) < text.size() &&
                        text[static_cast<std::size_t>(pos)] == '[';
    detail::PatternItem item;
    try {
      item = detail::compileElement(text, pos);
    } catch (const EGleaner& e) {
      check(e.what() == kInvalid, "an element fails only with \"invalid pattern\"");
      check(opener, "only a bracketed class can fail");
      out.error = e.what();
      return out;
    }
    // Moving forward is what ends this loop; size + 1 is where the last element leaves pos.
    check(pos > before && static_cast<std::size_t>(pos) <= text.size() + 1,
          "an element advances patternPos within the text");
    check(item.count >= 0, "no negative count is stored");
    if (!opener) {
      check(pos == before + 1, "a plain element takes one character");
      if (c == '*')
        check(item.count == 0 && item.chars == TCharSet::full(), "\"*\" is 0:all");
      else if (c == '?')
        check(item.count == 1 && item.chars == TCharSet::full(), "\"?\" is 1:all");
      else
        check(item.count == 1 && item.chars.size() == 1 &&
                  item.chars.contains(static_cast<std::uint8_t>(c)),
              "a literal is 1:{c}");
    } else {
      check(pos >= before + 3, "a class takes at least \"*[]\"");
      // pos is now one behind the class, so its last character has the 0-based index pos - 2: for
      // "*[]" read from position 1, pos is 4 and text[2] is ']'.
      check(text[static_cast<std::size_t>(pos) - 2] == ']', "a class ends on \"]\"");
      if (c == '?') check(item.count == 1, "a \"?[\" class takes one character");
    }
    out.items.push_back(item);
  }
  check(static_cast<std::size_t>(pos) == text.size() + 1, "the loop ends just behind the text");
  return out;
}

using detail::itemsOf;

// Compiles one pattern by three routes and compares them. The element loop and TPattern get text
// folded here when case does not count, while the Matcher gets the raw pattern with the mode and
// has to arrive at the same result.
void checkMode(std::string_view pattern, bool caseSensitive) {
  const std::string text = caseSensitive ? std::string(pattern) : foldCase(pattern);
  const Outcome expected = compileByElements(text);

  // Declared outside the try block, because the items kept by a failed parse are inspected after
  // it.
  TPattern compiled(nullptr);
  std::optional<std::string> parseError;
  try {
    compiled.parse(text);
  } catch (const EGleaner& e) {
    parseError = e.what();
  } catch (const std::exception& e) {
    fail(std::string("parse threw something other than EGleaner: ") + e.what());
  }
  check(parseError == expected.error, "parse fails exactly where an element fails");
  check(itemsOf(compiled) == expected.items, "parse keeps the items before the bad element");
  check(compiled.definition() == detail::patternDefinition(expected.items),
        "the report lists the compiled items");

  std::optional<std::string> matcherError;
  try {
    // A constructor that throws leaves no Matcher to look at, so a bad pattern is compared by its
    // message alone.
    const Matcher matcher(pattern, caseSensitive);
    check(matcher.itemCount() == expected.items.size(),
          "the Matcher compiles the same items");
  } catch (const EGleaner& e) {
    matcherError = e.what();
  } catch (const std::exception& e) {
    fail(std::string("Matcher threw something other than EGleaner: ") + e.what());
  }
  check(matcherError == expected.error, "the Matcher fails exactly where parse fails");

  // A second parse frees every item of the first.
  compiled.parse("ab");
  // This runs after a failed parse as well: two literals must give two items, whatever was there
  // before.
  check(compiled.parts().size() == 2 && compiled.componentCount() == 2,
        "a second parse replaces the items");
}

// Valid positions run from 1 to the text's length. For an empty text size + 1 is 1, so even the
// first position is outside.
void checkCreateOutside(std::string_view text) {
  const std::int32_t size = static_cast<std::int32_t>(text.size());
  for (const std::int32_t outside : {0, -1, size + 1}) {
    TPattern owner(nullptr);
    TPatternPart part(&owner);
    std::int32_t pos = outside;
    try {
      part.create(text, pos);
      // fail aborts the process instead of throwing, so the catch below sees only what create
      // threw.
      fail("create outside the text must throw");
    } catch (const EGleaner& e) {
      check(e.what() == kInvalidOrEmpty, "create outside the text: \"invalid pattern or empty\"");
      check(pos == outside, "a failed create leaves patternPos alone");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view pattern(reinterpret_cast<const char*>(data), size);
  checkMode(pattern, true);
  checkMode(pattern, false);
  checkCreateOutside(pattern);
  return 0;
}
