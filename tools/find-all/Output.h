// Standard output through a buffer of our own, so that a failed write (a
// full disk) is seen at once and ends the search. A closed pipe ends the
// program by SIGPIPE before a write can fail. The first bytes go out at
// once, and the buffer fills further before each of the next writes, up to
// its size: a reader sees the first line as soon as it is found, and one
// that closes the pipe after a line (head -n 1) ends the search within a
// few writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace findall {

// Thrown by Output when a write fails; `error` is the errno.
struct WriteError {
  int error;
};

class Output {
 public:
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void put(std::string_view bytes) {
    if (bytes.size() > sizeof buffer_ - used_) {
      flush();
      if (bytes.size() > sizeof buffer_) return writeAll(bytes);
    }
    for (const char c : bytes) buffer_[used_++] = c;
    if (used_ >= early_) flushEarly();
  }
  void put(char c) {
    if (used_ == sizeof buffer_) flush();
    buffer_[used_++] = c;
    if (used_ >= early_) flushEarly();
  }
  void putNumber(std::uint64_t n);
  void flush();
  // Where standard output is a pipe, ends the program by
  // SIGPIPE as soon as its reader has gone, as the next write would: a
  // search that finds nothing new for a while (one preparing the rest of
  // a long text) ends with its reader, not at its next line.
  static void endWhenReaderCloses();

 private:
  void writeAll(std::string_view bytes);
  // Writes what is held and doubles the bytes held before the next write.
  void flushEarly();

  char buffer_[1 << 16];
  std::size_t used_ = 0;
  std::size_t early_ = 1;  // the bytes held that call for a write; past the buffer: none
};

}  // namespace findall
