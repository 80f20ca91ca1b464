// The bytes of a Python object, viewed in place: its buffer (bytes,
// bytearray, memoryview, mmap, a NumPy array) or a str encoded as ISO 8859-1.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>
#include <string_view>

namespace gleaner::python {

// Holds the exported buffer until it is destroyed, so the owner can neither
// resize nor close it while a search reads it without the GIL. Create and
// destroy it with the GIL held.
class ByteView {
 public:
  explicit ByteView(pybind11::handle data);
  std::string_view chars() const noexcept { return chars_; }

 private:
  struct Release {
    void operator()(Py_buffer* view) const noexcept;
  };
  pybind11::object encoded_;  // the ISO 8859-1 bytes of a str
  std::unique_ptr<Py_buffer, Release> view_;
  std::string_view chars_;
};

// `text` as ISO 8859-1 bytes; a character above 255 raises UnicodeEncodeError,
// a ValueError.
pybind11::bytes latin1(pybind11::handle text);

}  // namespace gleaner::python
