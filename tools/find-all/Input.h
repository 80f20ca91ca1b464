// One input of find-all: a regular file mapped into memory, or a stream (a
// pipe, a terminal, a device, a file whose size reads 0) read as it comes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace findall {

// A failed read, or a failed copy to the temporary file; `what` is the
// message after the file's name.
struct InputError {
  std::string what;
};

class Input {
 public:
  // Opens `path`, or standard input for "-" (from its current offset). On
  // failure returns nothing and sets `error` to the reason ("No such file or
  // directory", ...).
  static std::unique_ptr<Input> open(const std::string& path, std::string& error);
  // Copies `head`, then the rest of the stream `from`, into an unlinked file
  // in $TMPDIR and maps it. Throws InputError.
  static std::unique_ptr<Input> spool(int from, std::string_view head);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  bool mapped() const noexcept { return mapping_ != nullptr || fd_ < 0; }
  // A stream's descriptor; -1 for a mapped input.
  int stream() const noexcept { return mapped() ? -1 : fd_; }
  // A mapped input's bytes.
  std::string_view bytes() const noexcept { return bytes_; }
  // Gives the pages before `offset` back to the system: the search has passed
  // them, and a mapping's touched pages would otherwise stay resident.
  void release(std::size_t offset) noexcept;

 private:
  friend class Spool;
  Input() = default;
  static std::unique_ptr<Input> map(int fd, bool owned, std::size_t from, std::size_t size,
                                    std::string& error);

  int fd_ = -1;
  bool owned_ = false;
  std::string_view bytes_;
  void* mapping_ = nullptr;
  std::size_t mappingSize_ = 0;
  std::size_t skip_ = 0;      // bytes of the mapping before bytes_
  std::size_t released_ = 0;  // bytes of the mapping given back
};

// An unlinked file in $TMPDIR that a stream is copied into as it comes;
// each map() shows what it holds so far.
class Spool {
 public:
  Spool();  // throws InputError
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  void append(std::string_view bytes);  // throws InputError
  std::size_t size() const noexcept { return size_; }
  // The bytes so far from offset `from` on, mapped. Throws InputError.
  std::unique_ptr<Input> map(std::size_t from = 0) const;
  // Gives back the disk (or memory) the bytes before `offset` take: no
  // later map() reads them.
  void drop(std::size_t offset) noexcept;

 private:
  int fd_;
  std::size_t size_ = 0;
  std::size_t dropped_ = 0;
};

// A mapped file that shrinks under its mapping raises SIGBUS; this ends the
// program with a message instead of a crash.
void reportTruncatedInputs();

}  // namespace findall
