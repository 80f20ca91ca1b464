// Regular files with a size are mapped whole, read-only; a file open on
// standard input is mapped from its current offset. Everything else is a
// stream for the caller to read; a stream that must be searched whole is
// copied to an unlinked temporary file and mapped.
#include "Input.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace findall {
namespace {

std::size_t pageSize() {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGE_SIZE));
  return size;
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throw InputError{std::string("cannot keep the input in a temporary file: ") + std::strerror(errno)};
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// An unlinked file in $TMPDIR (else /tmp), open for reading and writing.
int temporaryFile() {
  const char* dir = std::getenv("TMPDIR");
  const std::string folder = dir && *dir ? dir : "/tmp";
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {  // file systems without O_TMPFILE
    std::string name = folder + "/find-all-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) unlink(name.c_str());
  }
  if (fd < 0)
    throw InputError{"cannot make a temporary file in " + folder + ": " + std::strerror(errno)};
  return fd;
}

}  // namespace

std::unique_ptr<Input> Input::open(const std::string& path, std::string& error) {
  std::unique_ptr<Input> input(new Input);
  if (path == "-") {
    input->fd_ = STDIN_FILENO;
  } else {
    input->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (input->fd_ < 0) {
      error = std::strerror(errno);
      return nullptr;
    }
    input->owned_ = true;
  }
  struct stat status {};
  if (fstat(input->fd_, &status) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  if (S_ISDIR(status.st_mode)) {
    error = std::strerror(EISDIR);
    return nullptr;
  }
  // Files of /proc and /sys say 0 and have bytes all the same: read them.
  if (!S_ISREG(status.st_mode) || status.st_size == 0) return input;

  off_t start = 0;
  if (!input->owned_) {
    start = lseek(input->fd_, 0, SEEK_CUR);
    if (start < 0) start = 0;
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  if (static_cast<std::size_t>(start) >= size) return std::unique_ptr<Input>(new Input);  // empty
  const bool owned = input->owned_;
  input->owned_ = false;  // the mapping takes the descriptor
  auto mapped = map(input->fd_, owned, static_cast<std::size_t>(start), size, error);
  if (!mapped && error.empty()) input->owned_ = owned;  // cannot be mapped: read it
  return mapped || !error.empty() ? std::move(mapped) : std::move(input);
}

std::unique_ptr<Input> Input::map(int fd, bool owned, std::size_t from, std::size_t size,
                                  std::string& error) {
  std::unique_ptr<Input> input(new Input);
  input->fd_ = fd;
  input->owned_ = owned;
  // Only the pages from `from` on: those before are never read.
  const std::size_t skipped = from / pageSize() * pageSize();
  void* mapping = mmap(nullptr, size - skipped, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(skipped));
  if (mapping == MAP_FAILED) {
    input->owned_ = false;
    if (errno == ENODEV || errno == EACCES || errno == EINVAL) return nullptr;  // error stays empty
    error = std::strerror(errno);
    if (owned) ::close(fd);
    return nullptr;
  }
  madvise(mapping, size - skipped, MADV_SEQUENTIAL);
  input->mapping_ = mapping;
  input->mappingSize_ = size - skipped;
  input->skip_ = from - skipped;
  input->bytes_ = {static_cast<const char*>(mapping) + input->skip_, size - from};
  return input;
}

std::unique_ptr<Input> Input::spool(int from, std::string_view head) {
  const int fd = temporaryFile();
  std::unique_ptr<Input> guard(new Input);  // closes fd on every way out
  guard->fd_ = fd;
  guard->owned_ = true;
  writeAll(fd, head);
  std::size_t size = head.size();
  std::vector<char> block(1 << 20);
  for (;;) {
    const ssize_t got = ::read(from, block.data(), block.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      throw InputError{std::string("read error: ") + std::strerror(errno)};
    }
    if (got == 0) break;
    writeAll(fd, {block.data(), static_cast<std::size_t>(got)});
    size += static_cast<std::size_t>(got);
  }
  if (size == 0) return std::unique_ptr<Input>(new Input);  // an empty text
  std::string error;
  auto input = map(fd, false, 0, size, error);
  if (!input)
    throw InputError{"cannot map the temporary file: " + (error.empty() ? std::string(std::strerror(ENODEV)) : error)};
  guard->owned_ = false;
  input->owned_ = true;
  return input;
}

Spool::Spool() : fd_(temporaryFile()) {}

Spool::~Spool() { ::close(fd_); }

void Spool::append(std::string_view bytes) {
  writeAll(fd_, bytes);
  size_ += bytes.size();
}

std::unique_ptr<Input> Spool::map(std::size_t from) const {
  if (from >= size_) return std::unique_ptr<Input>(new Input);  // an empty text
  std::string error;
  auto input = Input::map(fd_, false, from, size_, error);
  if (!input)
    throw InputError{"cannot map the temporary file: " + (error.empty() ? std::string(std::strerror(ENODEV)) : error)};
  return input;
}

void Spool::drop(std::size_t offset) noexcept {
  const std::size_t upTo = std::min(offset, size_) / pageSize() * pageSize();
  if (upTo <= dropped_) return;
  // Where the file system cannot punch holes, the bytes stay: only the
  // memory or disk they take is lost, never a result.
  fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(dropped_),
            static_cast<off_t>(upTo - dropped_));
  dropped_ = upTo;
}

Input::~Input() {
  if (mapping_) munmap(mapping_, mappingSize_);
  if (owned_ && fd_ >= 0) ::close(fd_);
}

void Input::release(std::size_t offset) noexcept {
  if (!mapping_) return;
  const std::size_t upTo = (skip_ + offset) / pageSize() * pageSize();
  if (upTo <= released_) return;
  madvise(static_cast<char*>(mapping_) + released_, upTo - released_, MADV_DONTNEED);
  released_ = upTo;
}

namespace {
extern "C" void onBusError(int) {
  static const char message[] = "find-all: an input file shrank while it was searched\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
  _exit(2);
}
}  // namespace

void reportTruncatedInputs() {
  struct sigaction action {};
  action.sa_handler = onBusError;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, nullptr);
}

}  // namespace findall
