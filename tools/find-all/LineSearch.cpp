// Every match lies within a line, so a piece that starts and ends at line
// boundaries is searched on its own, and its lines are printed whole.
#include "LineSearch.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace findall {
namespace {

constexpr std::size_t kPiece = std::size_t{16} << 20;
// grep's first read: a zero byte in it makes a file binary.
constexpr std::size_t kBinaryProbe = std::size_t{32} << 10;

bool holdsZero(std::string_view bytes) {
  return std::memchr(bytes.data(), '\0', std::min(bytes.size(), kBinaryProbe)) != nullptr;
}

}  // namespace

std::uint64_t searchLines(const PieceSearch& search, Output& out, ProgressBase& progress, Input& input, LineView& view) {
  if (input.mapped()) {
    const std::string_view text = input.bytes();
    view.setBinary(holdsZero(text));
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = std::min(text.size(), at + kPiece);
      if (end < text.size()) {
        const void* lf = std::memchr(text.data() + end - 1, '\n', text.size() - end + 1);
        end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1 : text.size();
      }
      progress.offset = at;
      if (!search(text.substr(at, end - at))) return end;
      input.release(end);
      at = end;
    }
    return text.size();
  }

  const int fd = input.stream();
  std::string buffer(kPiece, '\0');
  std::size_t filled = 0;
  std::uint64_t bytes = 0;
  out.flush();
  for (bool first = true, ended = false; !ended; first = false) {
    const std::size_t before = filled;
    ended = !readAvailable(fd, buffer.data(), filled, buffer.size(), true);
    bytes += filled - before;
    if (first) view.setBinary(holdsZero({buffer.data(), filled}));
    // The whole lines, or all that is left at the end.
    std::size_t lines = filled;
    if (!ended) {
      const void* lf = memrchr(buffer.data(), '\n', filled);
      lines = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - buffer.data()) + 1 : 0;
    }
    if (lines == 0) {
      if (filled == buffer.size()) buffer.resize(buffer.size() * 2);  // a line longer than the buffer
      continue;
    }
    if (!search({buffer.data(), lines})) return bytes;
    out.flush();
    std::memmove(buffer.data(), buffer.data() + lines, filled - lines);
    filled -= lines;
  }
  return bytes;
}

}  // namespace findall
