// Regular files are mapped whole, read-only; a file open on standard input is
// mapped from its current offset. Everything else is read until end of file,
// and a failed read is an error, never a short text.
#include "Input.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace findall {
namespace {

// Closes the file on every way out of Input::open, including the successful one, since a mapping
// outlives its descriptor. Standard input is not owned and stays open.
struct Descriptor {
  int fd = -1;
  bool owned = false;
  ~Descriptor() {
    if (owned && fd >= 0) ::close(fd);
  }
};

std::size_t pageSize() {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGE_SIZE));
  return size;
}

}  // namespace

// Returns null with `error` set on failure; an empty input is a success.
std::unique_ptr<Input> Input::open(const std::string& path, std::string& error) {
  Descriptor file;
  if (path == "-") {
    file.fd = STDIN_FILENO;
  } else {
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    file.owned = true;
    if (file.fd < 0) {
      error = std::strerror(errno);
      return nullptr;
    }
  }
  struct stat status {};
  if (fstat(file.fd, &status) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  // Checked by hand because opening a directory read-only succeeds.
  if (S_ISDIR(status.st_mode)) {
    error = std::strerror(EISDIR);
    return nullptr;
  }
  if (!S_ISREG(status.st_mode)) return read(file.fd, error);

  // Only standard input can arrive with an offset already advanced by another process; a file
  // opened here starts at 0.
  off_t start = 0;
  if (!file.owned) {
    start = lseek(file.fd, 0, SEEK_CUR);
    if (start < 0) start = 0;
  }
  std::unique_ptr<Input> input(new Input);
  const auto size = static_cast<std::size_t>(status.st_size);
  // Returns before mmap, which refuses a length of 0.
  if (static_cast<std::size_t>(start) >= size) return input;  // empty
  // Maps from the file's beginning even when `start` is not 0, because a mapping offset must be a
  // multiple of the page size. With size 10000 and start 100, the text is the 9900 bytes from
  // mapping + 100.
  void* mapping = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.fd, 0);
  // The fallback yields the same text: the descriptor's offset has not moved, so read() goes on
  // from `start`.
  if (mapping == MAP_FAILED) {
    // Some file systems cannot map; read those.
    if (errno == ENODEV || errno == EACCES || errno == EINVAL) return read(file.fd, error);
    error = std::strerror(errno);
    return nullptr;
  }
  madvise(mapping, size, MADV_SEQUENTIAL);
  input->mapping_ = mapping;
  input->mappingSize_ = size;
  input->skip_ = static_cast<std::size_t>(start);
  input->bytes_ = {static_cast<const char*>(mapping) + start, size - static_cast<std::size_t>(start)};
  return input;
}

std::unique_ptr<Input> Input::read(int fd, std::string& error) {
  std::unique_ptr<Input> input(new Input);
  std::string& content = input->content_;
  constexpr std::size_t kBlock = 1 << 20;
  try {
    for (;;) {
      const std::size_t used = content.size();
      // Grows by a full block, then cuts back to what arrived: a pipe that delivers 65536 bytes
      // leaves exactly 65536, and the next block is read behind them. An interrupted call is
      // undone and repeated.
      content.resize(used + kBlock);
      const ssize_t got = ::read(fd, content.data() + used, kBlock);
      if (got < 0) {
        content.resize(used);
        if (errno == EINTR) continue;
        error = std::string("read error: ") + std::strerror(errno);
        return nullptr;
      }
      content.resize(used + static_cast<std::size_t>(got));
      if (got == 0) break;
    }
  } catch (const std::bad_alloc&) {
    error = "out of memory while reading";
    return nullptr;
  }
  input->bytes_ = content;
  return input;
}

Input::~Input() {
  if (mapping_) munmap(mapping_, mappingSize_);
}

void Input::release(std::size_t offset) noexcept {
  if (!mapping_) return;
  // `offset` counts from the start of the text, so skip_ turns it into a mapping offset. Rounding
  // down keeps the page that still holds unsearched bytes: with 4096-byte pages, skip_ 100 and
  // offset 10000, 10100 becomes 8192.
  const std::size_t upTo = (skip_ + offset) / pageSize() * pageSize();
  if (upTo <= released_) return;
  // The range stays mapped; touching it again reloads the pages from the file.
  madvise(static_cast<char*>(mapping_) + released_, upTo - released_, MADV_DONTNEED);
  released_ = upTo;
}

namespace {
// Uses only write and _exit, which a signal handler may call. It must not return, as the faulting
// read would run again.
extern "C" void onBusError(int) {
  static const char message[] = "find-all: an input file shrank while it was searched\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
  _exit(2);
}
}  // namespace

// Reading a mapped page that now lies past the file's end raises SIGBUS, so this has to run before
// the search of a mapped input.
void reportTruncatedInputs() {
  struct sigaction action {};
  action.sa_handler = onBusError;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, nullptr);
}

}  // namespace findall
