// The bytes of a Python text, viewed in place where they can be: a str
// whose characters are all below 256 (its ISO 8859-1 bytes are how CPython
// stores it) when the search allows, or any buffer of single-byte items
// (bytes, bytearray, memoryview, mmap, a NumPy uint8 array). Any other str is
// encoded once to UTF-8, and offsets are mapped back to its code points.
#pragma once

#include <pybind11/pybind11.h>

#include <gleaner/UGleaner.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace gleaner::python {

// Which texts a Matcher searches: those of its pattern's type, as re does.
enum class TextKind { str, bytes };

// Holds the text (and an exported buffer) until it is destroyed, so the
// owner can neither resize nor close it while a search reads it without the
// GIL. Create and destroy it with the GIL held. Raises TypeError for a text
// of the other kind or a buffer of wider items.
class ByteView {
 public:
  // latin1InPlace: a str of one-byte characters may be searched as its
  // ISO 8859-1 bytes; otherwise every str is encoded to UTF-8.
  ByteView(pybind11::handle text, TextKind kind, bool latin1InPlace = true);
  std::string_view chars() const noexcept { return chars_; }
  // Whether chars() holds the UTF-8 form of a str.
  bool encoded() const noexcept { return encoded_; }
  // A match of chars() in the text's own units: code points for a str.
  Match inText(Match m) const;
  // The same for every match of a list ordered by offset, in place, in one
  // forward pass over chars(); needs no GIL. Of Match and SetMatch lists.
  template <class Found>
  void inText(std::vector<Found>& matches) const;
  // text[offset:offset + length] as the text's own type, str or bytes; in
  // the text's own units.
  pybind11::object slice(std::size_t offset, std::size_t length) const;

 private:
  struct Release {
    void operator()(Py_buffer* view) const noexcept;
  };
  // The code point index of byte `offset` of the UTF-8 form.
  std::size_t indexOf(std::size_t offset) const;
  void encode(pybind11::handle text);

  TextKind kind_;
  pybind11::object text_;  // a str, kept alive; its data is immutable
  std::unique_ptr<Py_buffer, Release> view_;
  std::string_view chars_;
  bool encoded_ = false;
  // The UTF-8 form of a str with a lone surrogate, which CPython does not
  // keep with the str: a bytes object, which stays where it is when the view moves.
  pybind11::object utf8_;
  mutable std::vector<std::uint64_t> counted_;  // code points before each 64 bytes of chars()
};

}  // namespace gleaner::python
