// Bracketed classes: find the body, read the count and negation prefixes,
// rewrite the comma and hyphen forms into codes, then split into elements.
//
// The rewrite passes are specified as "replace the leftmost occurrence while
// there is one". A replacement never creates an occurrence to its left, so
// each pass is done here as one left-to-right scan that resumes where the
// next occurrence may begin: linear in the body, however long it is.
#include "compile/ClassCompiler.h"

#include <string>

#include "Messages.h"
#include "compile/CaseFolding.h"
#include "gleaner/Convert.h"
#include "gleaner/UGleaner.h"

namespace gleaner::detail {
namespace {

// Every refusal of a class is reported at its opener.
[[noreturn]] void refuse(std::int32_t opener, const char* why) {
  throw EGleaner(message::kInvalidPattern, opener, why);
}

// Number in the platform's forms; a conversion error becomes the class
// error, whose reason tells a number too large for 32 bits from no number.
std::int32_t readNumber(std::string_view text, std::int32_t opener, const char* notANumber,
                        const char* tooLarge) {
  try {
    return strToInt(text);
  } catch (const EOutOfRange&) {
    refuse(opener, tooLarge);
  } catch (const EConvertError&) {
    refuse(opener, notANumber);
  }
}

// A count written in one of the number forms: one that is out of range
// below is refused as every negative count is.
std::int32_t readCount(std::string_view text, std::int32_t opener) {
  const std::size_t first = text.find_first_not_of(' ');
  const bool negative = first != std::string_view::npos && text[first] == '-';
  return readNumber(text, opener, reason::kCountNotANumber,
                    negative ? reason::kCountBelowZero : reason::kCountTooLarge);
}

// Index of the first "*[" or "?[" in `rest`, or its size.
std::size_t nextOpener(std::string_view rest) {
  for (std::size_t j = 0; j + 1 < rest.size(); ++j)
    if ((rest[j] == '*' || rest[j] == '?') && rest[j + 1] == '[') return j;
  return rest.size();
}

// The body of the class whose opener stands at `patternPos`: from behind the
// "[" up to the last "]" before the next opener.
std::string_view classBody(std::string_view text, std::int32_t patternPos) {
  std::string_view rest = text.substr(static_cast<std::size_t>(patternPos) + 1);
  rest = rest.substr(0, nextOpener(rest));
  const std::size_t close = rest.rfind(']');
  if (close == std::string_view::npos) refuse(patternPos, reason::kUnterminatedClass);
  return rest.substr(0, close);
}

// The "$n," or "$n" prefix of a "*[" body: removes it and returns n, or 0
// when the body has none.
std::int32_t takeCount(std::string& body, std::int32_t opener) {
  const std::size_t comma = body.find(',');
  std::int32_t count = 0;
  if (body[0] == '$' && comma != std::string::npos && comma != 1) {
    count = readCount(std::string_view(body).substr(1, comma - 1), opener);
    body.erase(0, comma + 1);
  } else if (body[0] == '$' && comma == std::string::npos) {
    count = readCount(std::string_view(body).substr(1), opener);
    body.clear();
  }
  // A negative count has no meaning as a length.
  if (count < 0) refuse(opener, reason::kCountBelowZero);
  return count;
}

// The "!," prefix: removes it and tells whether it was there.
bool takeNegation(std::string& body, std::int32_t opener) {
  if (!std::string_view(body).starts_with("!,")) return false;
  body.erase(0, 2);
  if (body.empty()) refuse(opener, reason::kNothingAfterNegation);
  return true;
}

// One rewrite pass: each occurrence of `piece`, leftmost first, becomes
// `replacement`; the scan goes on `consumed` bytes behind its start, where
// the next occurrence may begin.
std::string replaceEach(const std::string& body, std::string_view piece,
                        std::string_view replacement, std::size_t consumed) {
  std::string out;
  out.reserve(body.size() + 16);
  std::size_t i = 0;
  while (i < body.size()) {
    if (std::string_view(body).substr(i).starts_with(piece)) {
      out += replacement;
      i += consumed;
    } else {
      out += body[i++];
    }
  }
  return out;
}

// Gives the comma and hyphen forms their meaning as codes; `body` ends in
// the separator comma appended to it.
void rewriteSeparators(std::string& body) {
  body = replaceEach(body, ",,,", ",#44", 2);  // a comma between two separators
  if (std::string_view(body).starts_with(",,")) body.replace(0, 1, "#44");
  body = replaceEach(body, ",-,", ",#45", 2);  // a hyphen between two separators
  body = replaceEach(body, ",-", "#44", 1);    // a comma as the lower end of a range
  body = replaceEach(body, "-,", "-#44", 2);   // a comma as the upper end of a range
}

// One end of a range, or a whole element without a hyphen: one character
// stands for itself; a longer one must be "#" and a number.
std::uint8_t endToByte(std::string_view end, std::int32_t opener) {
  if (end.size() == 1) return static_cast<std::uint8_t>(end[0]);
  if (end[0] != '#') refuse(opener, reason::kMalformedElement);
  const std::int32_t code = readNumber(end.substr(1), opener, reason::kCodeNotANumber, reason::kCodeTooLarge);
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(code) & 0xFFu);
}

// One element: a character, "#" and a number, or a range lo-hi.
TCharSet elementToSet(std::string_view element, std::int32_t opener) {
  TCharSet set;
  const std::size_t hyphen = element.find('-');
  if (hyphen == std::string_view::npos) {
    if (element.empty()) refuse(opener, reason::kEmptyElement);
    set.add(endToByte(element, opener));
    return set;
  }
  const std::string_view loText = element.substr(0, hyphen);
  const std::string_view hiText = element.substr(hyphen + 1);
  if (loText.empty() || hiText.empty()) refuse(opener, reason::kRangeWithoutEnd);
  std::uint8_t lo = endToByte(loText, opener);
  std::uint8_t hi = endToByte(hiText, opener);
  if (lo > hi) std::swap(lo, hi);
  set.addRange(lo, hi);
  return set;
}

// The union of the elements of a rewritten body; each element ends in a comma.
TCharSet splitElements(const std::string& body, std::int32_t opener) {
  // A body ending in a hyphen gives its separator to the last range: the
  // last element would be dropped without a word, so the class is refused.
  if (body.back() != ',') refuse(opener, reason::kTrailingHyphen);
  TCharSet set;
  std::size_t start = 0;
  for (std::size_t comma = body.find(','); comma != std::string::npos;
       comma = body.find(',', start)) {
    set |= elementToSet(std::string_view(body).substr(start, comma - start), opener);
    start = comma + 1;
  }
  return set;
}

// The code point of one end in the UTF-8 mode: one character, or "#" and a number.
char32_t endToCode(std::string_view end, std::int32_t opener, CaseMode mode) {
  char32_t code;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(end.data());
  if (!end.empty() && decodeAt(bytes, end.size(), 0, code) == end.size()) return foldCharacter(code, mode);
  if (end.empty() || end[0] != '#') refuse(opener, reason::kMalformedElement);
  const std::int32_t number = readNumber(end.substr(1), opener, reason::kCodeNotANumber, reason::kCodeTooLarge);
  if (number < 0 || number > 0x10FFFF || (number >= 0xD800 && number <= 0xDFFF))
    refuse(opener, reason::kCodeNotACharacter);
  return static_cast<char32_t>(number);
}

CodeSet elementToCodes(std::string_view element, std::int32_t opener, CaseMode mode) {
  CodeSet set;
  const std::size_t hyphen = element.find('-');
  if (hyphen == std::string_view::npos) {
    if (element.empty()) refuse(opener, reason::kEmptyElement);
    set.add(endToCode(element, opener, mode));
    return set;
  }
  const std::string_view loText = element.substr(0, hyphen);
  const std::string_view hiText = element.substr(hyphen + 1);
  if (loText.empty() || hiText.empty()) refuse(opener, reason::kRangeWithoutEnd);
  char32_t lo = endToCode(loText, opener, mode);
  char32_t hi = endToCode(hiText, opener, mode);
  if (lo > hi) std::swap(lo, hi);
  set.add(lo, hi);
  return set;
}

CodeSet splitCodeElements(const std::string& body, std::int32_t opener, CaseMode mode) {
  if (body.back() != ',') refuse(opener, reason::kTrailingHyphen);
  CodeSet set;
  std::size_t start = 0;
  for (std::size_t comma = body.find(','); comma != std::string::npos; comma = body.find(',', start)) {
    set = set | elementToCodes(std::string_view(body).substr(start, comma - start), opener, mode);
    start = comma + 1;
  }
  return set;
}

}  // namespace

PatternItem compileCharacterClass(std::string_view text, std::int32_t& patternPos, char kind, CaseMode mode) {
  const bool star = kind == '*';
  const std::int32_t opener = patternPos;
  const std::string_view bodyText = classBody(text, opener);
  patternPos += static_cast<std::int32_t>(bodyText.size()) + 3;

  PatternItem item;
  item.characters = true;
  item.count = star ? 0 : 1;
  std::string body(bodyText);
  if (star && body.size() > 1) item.count = takeCount(body, opener);
  if (body.empty()) {
    item.codes = CodeSet::all();
  } else if (bodyText.size() == 1) {
    item.codes.add(foldCharacter(static_cast<std::uint8_t>(bodyText[0]), mode));
  } else {
    const bool negated = takeNegation(body, opener);
    body += ',';
    rewriteSeparators(body);
    const CodeSet set = splitCodeElements(body, opener, mode);
    item.codes = negated ? set.complement() : set;
  }
  item.chars = item.codes.bytesBelow(256);  // as the report shows a class
  return item;
}

PatternItem compileClass(std::string_view text, std::int32_t& patternPos, char kind) {
  const bool star = kind == '*';
  const std::int32_t opener = patternPos;
  const std::string_view bodyText = classBody(text, opener);
  patternPos += static_cast<std::int32_t>(bodyText.size()) + 3;

  PatternItem item;
  item.count = star ? 0 : 1;
  if (bodyText.size() <= 1) {
    // An empty body is any byte; a single character stands for itself.
    if (bodyText.empty())
      item.chars = TCharSet::full();
    else
      item.chars.add(static_cast<std::uint8_t>(bodyText[0]));
    return item;
  }

  std::string body(bodyText);
  if (star) {
    item.count = takeCount(body, opener);
    if (body.empty()) {
      item.chars = TCharSet::full();
      return item;
    }
  }
  const bool negated = takeNegation(body, opener);
  body += ',';
  rewriteSeparators(body);
  const TCharSet set = splitElements(body, opener);
  item.chars = negated ? set.complement() : set;
  return item;
}

}  // namespace gleaner::detail
