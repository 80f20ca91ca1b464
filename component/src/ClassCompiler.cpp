// Bracketed classes: find the body, read the count and negation prefixes,
// rewrite the comma and hyphen forms into codes, then split into elements.
//
// The rewrite passes are specified as "replace the leftmost occurrence while
// there is one". A replacement never creates an occurrence to its left, so
// each pass is done here as one left-to-right scan that resumes where the
// next occurrence may begin: linear in the body, however long it is.
#include "ClassCompiler.h"

#include <string>

#include "gleaner/UGleaner.h"

namespace gleaner::detail {
namespace {

[[noreturn]] void invalidPattern() { throw EGleaner("TPatternPart.create: invalid pattern"); }

// Number in the platform's forms; a conversion error becomes the class error.
std::int32_t readNumber(std::string_view text) {
  try {
    return strToInt(text);
  } catch (const EConvertError&) {
    invalidPattern();
  }
}

// Index of the first "*[" or "?[" in `rest`, or its size.
std::size_t nextOpener(std::string_view rest) {
  for (std::size_t j = 0; j + 1 < rest.size(); ++j)
    if ((rest[j] == '*' || rest[j] == '?') && rest[j + 1] == '[') return j;
  return rest.size();
}

bool startsWith(const std::string& s, std::string_view prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// ",,," becomes ",#44,": a comma between two separators.
std::string rewriteTripleCommas(const std::string& body) {
  std::string out;
  out.reserve(body.size() + 16);
  std::size_t i = 0;
  while (i < body.size()) {
    if (body.compare(i, 3, ",,,") == 0) {
      out += ",#44";
      i += 2;  // the third comma may open the next occurrence
    } else {
      out += body[i++];
    }
  }
  return out;
}

// ",-," becomes ",#45,": a hyphen between two separators.
std::string rewriteLoneHyphens(const std::string& body) {
  std::string out;
  out.reserve(body.size() + 16);
  std::size_t i = 0;
  while (i < body.size()) {
    if (body.compare(i, 3, ",-,") == 0) {
      out += ",#45";
      i += 2;
    } else {
      out += body[i++];
    }
  }
  return out;
}

// ",-" becomes "#44-": a comma as the lower end of a range.
std::string rewriteCommaBeforeHyphen(const std::string& body) {
  std::string out;
  out.reserve(body.size() + 16);
  std::size_t i = 0;
  while (i < body.size()) {
    if (body.compare(i, 2, ",-") == 0) {
      out += "#44";
      i += 1;  // the hyphen stays
    } else {
      out += body[i++];
    }
  }
  return out;
}

// "-," becomes "-#44": a comma as the upper end of a range.
std::string rewriteCommaAfterHyphen(const std::string& body) {
  std::string out;
  out.reserve(body.size() + 16);
  std::size_t i = 0;
  while (i < body.size()) {
    if (body.compare(i, 2, "-,") == 0) {
      out += "-#44";
      i += 2;
    } else {
      out += body[i++];
    }
  }
  return out;
}

// One end of a range, or a whole element without a hyphen: one character
// stands for itself; a longer one must be "#" and a number.
std::uint8_t endToByte(std::string_view end) {
  if (end.size() == 1) return static_cast<std::uint8_t>(end[0]);
  if (end[0] != '#') invalidPattern();
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(readNumber(end.substr(1))) & 0xFFu);
}

}  // namespace

TCharSet elementToSet(std::string_view element) {
  TCharSet set;
  const std::size_t hyphen = element.find('-');
  if (hyphen == std::string_view::npos) {
    if (element.empty()) invalidPattern();
    set.add(endToByte(element));
    return set;
  }
  const std::string_view loText = element.substr(0, hyphen);
  const std::string_view hiText = element.substr(hyphen + 1);
  if (loText.empty() || hiText.empty()) invalidPattern();
  std::uint8_t lo = endToByte(loText);
  std::uint8_t hi = endToByte(hiText);
  if (lo > hi) std::swap(lo, hi);
  set.addRange(lo, hi);
  return set;
}

PatternItem compileClass(std::string_view text, std::int32_t& patternPos, char kind) {
  const bool star = kind == '*';
  PatternItem item;

  // The body: from behind the "[" up to the last "]" before the next opener.
  std::string_view rest = text.substr(static_cast<std::size_t>(patternPos) + 1);
  rest = rest.substr(0, nextOpener(rest));
  const std::size_t close = rest.rfind(']');
  if (close == std::string_view::npos) invalidPattern();
  const std::string_view bodyText = rest.substr(0, close);

  if (bodyText.empty()) {
    item.count = star ? 0 : 1;
    item.chars = TCharSet::full();
    patternPos += 3;
    return item;
  }
  patternPos += static_cast<std::int32_t>(bodyText.size()) + 3;

  if (bodyText.size() == 1) {
    item.count = star ? 0 : 1;
    item.chars.add(static_cast<std::uint8_t>(bodyText[0]));
    return item;
  }

  std::string body(bodyText);
  item.count = 1;
  if (star) {
    const std::size_t comma = body.find(',');
    if (body[0] == '$' && comma != std::string::npos && comma != 1) {
      item.count = readNumber(std::string_view(body).substr(1, comma - 1));
      body.erase(0, comma + 1);
    } else if (body[0] == '$' && comma == std::string::npos) {
      item.count = readNumber(std::string_view(body).substr(1));
      body.clear();
    } else {
      item.count = 0;
    }
    // A negative count has no meaning as a length.
    if (item.count < 0) invalidPattern();
    if (body.empty()) {
      item.chars = TCharSet::full();
      return item;
    }
  }

  bool negated = false;
  if (startsWith(body, "!,")) {
    negated = true;
    body.erase(0, 2);
    if (body.empty()) invalidPattern();
  }

  body += ',';
  body = rewriteTripleCommas(body);
  if (startsWith(body, ",,")) body.replace(0, 1, "#44");
  body = rewriteLoneHyphens(body);
  body = rewriteCommaBeforeHyphen(body);
  body = rewriteCommaAfterHyphen(body);
  // A body ending in a hyphen gives its separator to the last range: the
  // last element would be dropped without a word, so the class is refused.
  if (body.back() != ',') invalidPattern();

  TCharSet set;
  std::size_t start = 0;
  for (std::size_t comma = body.find(','); comma != std::string::npos;
       comma = body.find(',', start)) {
    set |= elementToSet(std::string_view(body).substr(start, comma - start));
    start = comma + 1;
  }
  item.chars = negated ? set.complement() : set;
  return item;
}

}  // namespace gleaner::detail
