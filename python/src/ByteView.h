// The bytes of a Python text, viewed in place: a str whose characters are
// all below 256 (its ISO 8859-1 bytes are how CPython stores it), or any
// buffer of single-byte items (bytes, bytearray, memoryview, mmap, a NumPy
// uint8 array).
#pragma once

#include <pybind11/pybind11.h>

#include <memory>
#include <string_view>

namespace gleaner::python {

// Which texts a Matcher searches: those of its pattern's type, as re does.
enum class TextKind { str, bytes };

// Holds the text (and an exported buffer) until it is destroyed, so the
// owner can neither resize nor close it while a search reads it without the
// GIL. Create and destroy it with the GIL held. Raises TypeError for a text
// of the other kind or a buffer of wider items, UnicodeEncodeError for a str
// with a character above U+00FF.
class ByteView {
 public:
  ByteView(pybind11::handle text, TextKind kind);
  std::string_view chars() const noexcept { return chars_; }
  // text[offset:offset + length] as the text's own type: str or bytes.
  pybind11::object slice(std::size_t offset, std::size_t length) const;

 private:
  struct Release {
    void operator()(Py_buffer* view) const noexcept;
  };
  TextKind kind_;
  pybind11::object text_;  // a str, kept alive; its data is immutable
  std::unique_ptr<Py_buffer, Release> view_;
  std::string_view chars_;
};

}  // namespace gleaner::python
