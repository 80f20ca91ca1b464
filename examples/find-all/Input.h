// One input of find-all: a regular file mapped into memory, or anything else
// (a pipe, a terminal, a device) read in blocks into memory.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace findall {

class Input {
 public:
  // Opens `path`, or standard input for "-". On failure returns nothing and
  // sets `error` to the reason ("No such file or directory", ...).
  static std::unique_ptr<Input> open(const std::string& path, std::string& error);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  std::string_view bytes() const noexcept { return bytes_; }
  bool mapped() const noexcept { return mapping_ != nullptr; }
  // Gives the pages before `offset` back to the system: the search has passed
  // them, and a mapping's touched pages would otherwise stay resident.
  void release(std::size_t offset) noexcept;

 private:
  Input() = default;
  static std::unique_ptr<Input> read(int fd, std::string& error);

  std::string_view bytes_;
  void* mapping_ = nullptr;
  std::size_t mappingSize_ = 0;
  std::size_t skip_ = 0;      // bytes of the mapping before bytes_
  std::size_t released_ = 0;  // bytes of the mapping given back
  std::string content_;       // what was read, when not mapped
};

// A mapped file that shrinks under its mapping raises SIGBUS; this ends the
// program with a message instead of a crash.
void reportTruncatedInputs();

}  // namespace findall
