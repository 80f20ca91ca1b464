// Standard output through a buffer of our own, so that a failed write (a
// full disk) is seen at once and ends the search. A closed pipe ends the
// program by SIGPIPE before a write can fail.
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
  }
  void put(char c) {
    if (used_ == sizeof buffer_) flush();
    buffer_[used_++] = c;
  }
  void putNumber(std::uint64_t n);
  void flush();

 private:
  void writeAll(std::string_view bytes);

  char buffer_[1 << 16];
  std::size_t used_ = 0;
};

}  // namespace findall
