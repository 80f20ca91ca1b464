/*
 * Builds the output forms of raw bytes by appending to a string the caller owns, so a record can
 * grow piece by piece in one buffer. For JSON, appendJsonFile fixes the two keys and
 * appendJsonBytes lets isUtf8 choose between a string literal and base64. What comes out there is
 * a bare member: braces and commas are left to the caller. No state is kept between calls.
 */
#include "Escaping.h"

#include <cstdint>

#include "compile/Utf8.h"

namespace findall {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendHex(std::string& out, unsigned char c) {
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

}  // namespace

void appendEscaped(std::string& out, std::string_view bytes) {
  for (const char ch : bytes) {
    // Where char is signed, a byte such as 0xc3 is negative: it would pass the test below 0x20 and
    // index kHex out of range.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      default:
        // Bytes from 0x80 up pass through unchanged, whether or not they form valid UTF-8.
        if (c < 0x20 || c == 0x7f) {
          out += "\\x";
          appendHex(out, c);
        } else {
          out += ch;
        }
    }
  }
}

bool isUtf8(std::string_view bytes) {
  const auto* text = reinterpret_cast<const std::uint8_t*>(bytes.data());
  for (std::size_t p = 0; p < bytes.size();) {
    char32_t code = 0;
    p += gleaner::detail::decodeAt(text, bytes.size(), p, code);
    // Codes from kInvalidByte up mark bytes that do not decode. Empty input never enters the loop
    // and counts as UTF-8.
    if (code >= gleaner::detail::kInvalidByte) return false;
  }
  return true;
}

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          appendHex(out, c);
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

void appendJsonBytes(std::string& out, std::string_view textKey, std::string_view base64Key, std::string_view bytes) {
  out += '"';
  if (isUtf8(bytes)) {
    out += textKey;
    out += "\":";
    appendJsonString(out, bytes);
  } else {
    out += base64Key;
    out += "\":\"";
    // The base64 alphabet has no quote or backslash, so the digits need no JSON escaping.
    appendBase64(out, bytes);
    out += '"';
  }
}

void appendJsonFile(std::string& out, std::string_view name) { appendJsonBytes(out, "file", "file_base64", name); }

void appendBase64(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  const std::size_t left = bytes.size() - i;
  if (left == 0) return;
  // One or two bytes remain, placed at the top of the 24 bits with zeros below. "Ma" gives
  // 0x4d6100, whose digits 19, 22 and 4 make "TWE=".
  const std::uint32_t v = byte(i) << 16 | (left == 2 ? byte(i + 1) << 8 : 0);
  out += kDigits[v >> 18];
  out += kDigits[(v >> 12) & 63];
  out += left == 2 ? kDigits[(v >> 6) & 63] : '=';
  out += '=';
}

}  // namespace findall
