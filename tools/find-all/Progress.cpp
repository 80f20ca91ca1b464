/*
 * Draws a percentage over a single line of standard error while a large input is searched. begin
 * decides whether the line may show, update redraws it, and end wipes it, which must happen before
 * other text goes to the terminal.
 */
#include "Progress.h"

#include <unistd.h>

namespace findall {
namespace {

constexpr std::size_t kShownFrom = std::size_t{64} << 20;

void writeError(const std::string& text) {
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
}

}  // namespace

Progress::Progress() : terminal_(isatty(STDERR_FILENO) == 1) {}

void Progress::begin(const std::string& name, std::size_t size) {
  // Also keeps the division in update sound: an active input never has size 0.
  active_ = terminal_ && size > kShownFrom;
  name_ = name;
  size_ = size;
  last_ = {};
}

void Progress::update(std::size_t done) {
  if (!active_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_ < std::chrono::milliseconds(200)) return;
  last_ = now;
  const auto percent = static_cast<unsigned>(static_cast<double>(done) * 100.0 / static_cast<double>(size_));
  writeError("\rfind-all: " + name_ + ": " + std::to_string(percent) + "% of " +
             std::to_string(size_ >> 20) + " MiB\x1b[K");
  shown_ = true;
}

void Progress::end() {
  if (shown_) writeError("\r\x1b[K");
  shown_ = false;
  active_ = false;
}

}  // namespace findall
