// A window holds the starts [base, base + W) and the maxLength - 1 bytes
// after them, so every match of those starts lies inside it. A count of a
// window takes away the count of that tail: the tail's own matches are
// exactly the window's matches that start after its starts.
#include "FileSearch.h"

#include <algorithm>

namespace findall {
namespace {

constexpr std::size_t kWindow = std::size_t{16} << 20;

}  // namespace

std::uint64_t searchInput(const gleaner::Matcher& matcher, Input& input, const Settings& settings,
                          const std::string& label, Output& out, ProgressBase& progress) {
  const std::string_view text = input.bytes();
  const std::size_t size = text.size();
  const std::optional<std::size_t> maxLength = matcher.maxLength();
  if (size == 0 || maxLength == 0 || settings.maxCount == 0) return 0;
  const bool windows = input.mapped() && maxLength && *maxLength <= kWindow;
  const std::size_t step = windows ? kWindow : size;
  const bool countOnly = settings.count && !settings.maxCount;

  std::uint64_t found = 0;
  for (std::size_t base = 0; base < size; base += step) {
    const std::size_t starts = std::min(step, size - base);
    const std::size_t viewEnd = windows ? std::min(size, base + starts + *maxLength - 1) : size;
    const std::string_view view = text.substr(base, viewEnd - base);
    progress.offset = base;
    if (countOnly) {
      found += matcher.count(view);
      if (view.size() > starts) found -= matcher.count(view.substr(starts));
    } else {
      bool full = false;
      matcher.forEach(view, [&](const gleaner::Match& m) {
        if (m.offset >= starts) return false;  // the next window's
        ++found;
        if (!settings.count) {
          out.put(label);
          out.putNumber(base + m.offset + 1);
          out.put(';');
          out.putNumber(m.length);
          if (settings.onlyMatching) {
            out.put(':');
            out.put(view.substr(m.offset, m.length));
          }
          out.put('\n');
        }
        full = settings.maxCount && found >= *settings.maxCount;
        return !full;
      });
      if (full) break;
    }
    input.release(base + starts);
  }
  return found;
}

}  // namespace findall
