// The progress line of a long search: on standard error, only when it is a
// terminal and the input is over 64 MiB, redrawn a few times a second.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace findall {

class Progress {
 public:
  Progress();
  // A new input; the line shows only when `size` is large enough.
  void begin(const std::string& name, std::size_t size);
  // `done` bytes of the input are searched.
  void update(std::size_t done);
  // Clears the line.
  void end();

 private:
  bool terminal_;
  bool shown_ = false;
  bool active_ = false;
  std::string name_;
  std::size_t size_ = 0;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace findall
