// Exact conversions between 32-bit integers and text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gleaner/Exception.h"

namespace gleaner {

// Raised by strToInt on text that is not a number in one of its forms.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// Raised by strToInt, with the same message, on a number written in one of
// its forms whose value lies outside what it reads: more than 2147483647 or
// less than -2147483648 in decimal, more than FFFFFFFF in hexadecimal. A
// caller that catches EConvertError alone sees no difference.
class EOutOfRange : public EConvertError {
 public:
  using EConvertError::EConvertError;
};

// Reads a 32-bit signed integer. Accepted forms, and nothing else:
//   leading spaces (the blank only), then
//   an optional "+" or "-" and 1+ decimal digits, -2147483648 ... 2147483647; or
//   "$" and 1+ hexadecimal digits in either case, up to FFFFFFFF, read as
//   two's complement ("$FFFFFFFF" is -1). No sign before or after the "$".
// Leading zeros are free ("$0000000061" is 97): the limit is on the value.
// Nothing may follow the digits, not even a blank.
// Throws EConvertError: "'<text>' is not a valid integer value"; an
// EOutOfRange when the text has one of the forms and only the value is
// wrong ("99999999999", "$100000000"; "99999999999 " is not a form).
std::int32_t strToInt(std::string_view text);

// Writes `value` in decimal: a "-" for negative values, no leading zeros.
std::string intToStr(std::int32_t value);

}  // namespace gleaner
