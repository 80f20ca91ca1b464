// Position mapping from CR LF text to QTextDocument positions.
#include "DocumentSpan.h"

#include <algorithm>
#include <cstdint>

namespace gleaner::demo {

DocumentSpan documentSpan(std::string_view text, const TMatchPos& match) {
  const std::int64_t size = static_cast<std::int64_t>(text.size());
  const std::int64_t first = std::clamp<std::int64_t>(std::int64_t{match.position} - 1, 0, size);
  const std::int64_t end = std::clamp<std::int64_t>(first + std::max(match.length, 0), first, size);

  // A pair counts for the start once it begins before it (a start on the LF
  // rounds down to the line break), for the end once it lies wholly before it
  // (an end on the LF rounds up past the line break).
  std::int64_t pairsBeforeStart = 0;
  std::int64_t pairsBeforeEnd = 0;
  for (std::int64_t i = 0; i < end && i + 1 < size; ++i) {
    if (text[static_cast<std::size_t>(i)] != '\r' || text[static_cast<std::size_t>(i) + 1] != '\n')
      continue;
    if (i < first) ++pairsBeforeStart;
    if (i + 2 <= end) ++pairsBeforeEnd;
    ++i;
  }
  const std::int64_t start = first - pairsBeforeStart;
  if (end == first) return {static_cast<int>(start), 0};
  return {static_cast<int>(start), static_cast<int>(end - pairsBeforeEnd - start)};
}

}  // namespace gleaner::demo
