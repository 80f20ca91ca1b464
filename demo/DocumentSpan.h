// Converts a match of the search component into a span of a QTextDocument.
// The component counts a line break as two characters (CR LF); the document
// holds one position per line break.
#pragma once

#include <string_view>

#include <gleaner/UGleaner.h>

namespace gleaner::demo {

// A 0-based start and a length in document positions.
struct DocumentSpan {
  int start = 0;
  int length = 0;
  friend bool operator==(const DocumentSpan&, const DocumentSpan&) = default;
};

// `match` is 1-based over `text`, the bytes the component searched. Each CR LF
// pair before a position moves it back by one. A match that begins or ends in
// the middle of a pair takes the whole line break. A match that reaches past
// the end of `text` is cut there.
DocumentSpan documentSpan(std::string_view text, const TMatchPos& match);

}  // namespace gleaner::demo
