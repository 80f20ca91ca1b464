/*
 * Moves bytes from the buffer to standard output and turns a failed write into a WriteError. Bytes
 * still held at the end need a last flush, as no destructor writes them.
 */
#include "Output.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <thread>

namespace findall {

void Output::putNumber(std::uint64_t n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void Output::flush() {
  const std::string_view pending(buffer_, used_);
  // Emptied before the write, so that a WriteError leaves nothing held to go out twice.
  used_ = 0;
  writeAll(pending);
}

void Output::endWhenReaderCloses() {
  struct stat status {};
  if (fstat(STDOUT_FILENO, &status) != 0 || !S_ISFIFO(status.st_mode)) return;
  // A pipe's writing end polls as an error once no reader is left.
  std::thread([] {
    pollfd output{STDOUT_FILENO, 0, 0};
    while (poll(&output, 1, -1) < 0 && errno == EINTR) {
    }
    if (output.revents & (POLLERR | POLLHUP)) kill(getpid(), SIGPIPE);
  }).detach();
}

void Output::flushEarly() {
  flush();
  // Runs 1, 2, 4 up to 65536; at 131072 used_ can no longer reach it, and only a full buffer or a
  // flush writes.
  early_ *= 2;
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
