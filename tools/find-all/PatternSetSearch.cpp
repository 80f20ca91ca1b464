#include "PatternSetSearch.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace findall {

namespace {

std::string readToEnd(int fd) {
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    else if (n == 0) return text;
    else if (errno != EINTR) throw InputError{std::strerror(errno)};
  }
}

}  // namespace

std::uint64_t searchWithSet(const gleaner::MatcherSet& set, Input& input, MatchSink& sink) {
  std::string streamed;
  if (!input.mapped()) streamed = readToEnd(input.stream());
  const std::string_view text = input.mapped() ? input.bytes() : std::string_view(streamed);
  sink.setPatterns(set.size());
  if (!sink.wantsEachMatch()) {
    sink.addCounts(set.count(text));
  } else if (!sink.done()) {
    set.forEach(text, [&](const gleaner::SetMatch& m) {
      return sink.add(text, 0, gleaner::Match{m.offset, m.length}, m.pattern + 1);
    });
  }
  return text.size();
}

}  // namespace findall
