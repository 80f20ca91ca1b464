// The forms matched bytes take in the output: escaped so that one match is
// one line, or as JSON (a string when they are UTF-8, else base64).
#pragma once

#include <string>
#include <string_view>

namespace findall {

// Bytes below 0x20, 0x7f and the backslash escaped: \n \r \t \\ and \xHH.
void appendEscaped(std::string& out, std::string_view bytes);

// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF).
bool isUtf8(std::string_view bytes);

// A JSON string literal, quotes included, of UTF-8 `text`.
void appendJsonString(std::string& out, std::string_view text);

// The member "textKey": BYTES as a JSON string, or "base64Key": ... where
// the bytes are not UTF-8.
void appendJsonBytes(std::string& out, std::string_view textKey, std::string_view base64Key, std::string_view bytes);

// The member "file": NAME, or "file_base64": ... for a name that is not UTF-8.
void appendJsonFile(std::string& out, std::string_view name);

// Standard base64 with padding.
void appendBase64(std::string& out, std::string_view bytes);

}  // namespace findall
