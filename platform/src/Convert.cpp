// Text to 32-bit integer in the decimal and "$" hexadecimal forms, and back.
#include "gleaner/Convert.h"

#include <charconv>

namespace gleaner {
namespace {

[[noreturn]] void notAnInteger(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

[[noreturn]] void outOfRangeInteger(std::string_view text) {
  throw EOutOfRange("'" + std::string(text) + "' is not a valid integer value");
}

// Gives 0 to 15, or -1 for any other character, which strToInt must test before the digit reaches
// its unsigned sum.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::int32_t strToInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) notAnInteger(text);

  if (text[i] == '$') {
    ++i;
    if (i == text.size()) notAnInteger(text);
    // The whole form is read before the value is judged: "$100000000g" is
    // no number at all, "$100000000" one out of range.
    std::uint64_t value = 0;
    bool outOfRange = false;
    for (; i < text.size(); ++i) {
      const int d = hexDigit(text[i]);
      if (d < 0) notAnInteger(text);
      // Adding stops at the first excess, so the sum cannot wrap however many digits follow: it
      // peaks at 0xFFFFFFFF * 16 + 15, well within 64 bits. The loop still runs on to check the
      // remaining characters.
      if (!outOfRange) value = value * 16 + static_cast<std::uint64_t>(d);
      if (value > 0xFFFFFFFFu) outOfRange = true;
    }
    if (outOfRange) outOfRangeInteger(text);
    // Narrowing through the unsigned type keeps the bit pattern: "$80000000" gives -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  }

  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) notAnInteger(text);
  std::int64_t value = 0;
  bool outOfRange = false;
  // The digits are summed as a magnitude, and the negative side reaches one further. "-2147483648"
  // sums to 2147483648, which is negated in 64 bits before it is narrowed.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') notAnInteger(text);
    if (!outOfRange) value = value * 10 + (c - '0');
    if (value > limit) outOfRange = true;
  }
  if (outOfRange) outOfRangeInteger(text);
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::string intToStr(std::int32_t value) {
  // The longest text, "-2147483648", takes 11 characters, so to_chars always has room. It writes
  // no terminating null, hence the end pointer below.
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace gleaner
