#include "Output.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace findall {

void Output::putNumber(std::uint64_t n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void Output::flush() {
  const std::string_view pending(buffer_, used_);
  used_ = 0;
  writeAll(pending);
}

void Output::writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throw WriteError{errno};
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace findall
