// Texts checked as re checks them, then viewed without a copy, or encoded once.
#include "ByteView.h"

#include <algorithm>
#include <string>

#include "CodePointCounts.h"

namespace py = pybind11;

namespace gleaner::python {
namespace {

std::string typeName(py::handle object) { return py::str(py::type::handle_of(object).attr("__name__")); }

// Past this length a match's end beyond the chunk at hand is found from the
// table of counts instead of counted from its start.
constexpr std::size_t kCountedEnd = 4096;

}  // namespace

void ByteView::Release::operator()(Py_buffer* view) const noexcept {
  PyBuffer_Release(view);
  delete view;
}

ByteView::ByteView(py::handle text, TextKind kind, bool latin1InPlace) : kind_(kind) {
  if (PyUnicode_Check(text.ptr())) {
    if (kind != TextKind::str) throw py::type_error("cannot use a bytes pattern on a string-like object");
    text_ = py::reinterpret_borrow<py::object>(text);
    if (latin1InPlace && PyUnicode_KIND(text.ptr()) == PyUnicode_1BYTE_KIND) {
      chars_ = {static_cast<const char*>(PyUnicode_DATA(text.ptr())),
                static_cast<std::size_t>(PyUnicode_GET_LENGTH(text.ptr()))};
    } else {
      encode(text);
    }
    return;
  }
  if (!PyObject_CheckBuffer(text.ptr()))
    throw py::type_error("expected string or bytes-like object, got '" + typeName(text) + "'");
  if (kind != TextKind::bytes) throw py::type_error("cannot use a string pattern on a bytes-like object");
  auto view = std::make_unique<Py_buffer>();
  // PyBUF_SIMPLE: one contiguous run; a strided view is refused with
  // BufferError rather than copied.
  if (PyObject_GetBuffer(text.ptr(), view.get(), PyBUF_SIMPLE) != 0) throw py::error_already_set();
  view_.reset(view.release());
  if (view_->itemsize != 1)
    throw py::type_error("cannot search a buffer of " + std::to_string(view_->itemsize) + "-byte items ('" +
                         typeName(text) + "'); view it as bytes first");
  chars_ = {static_cast<const char*>(view_->buf), static_cast<std::size_t>(view_->len)};
}

namespace {

// The codecs' error handler that writes the byte 0xFF for each lone
// surrogate the UTF-8 encoder refuses.
PyObject* writeLoneSurrogates(PyObject*, PyObject* error) {
  Py_ssize_t start = 0, end = 0;
  if (PyUnicodeEncodeError_GetStart(error, &start) < 0 || PyUnicodeEncodeError_GetEnd(error, &end) < 0)
    return nullptr;
  PyObject* bytes = PyBytes_FromStringAndSize(nullptr, end - start);
  if (!bytes) return nullptr;
  std::fill_n(PyBytes_AS_STRING(bytes), end - start, '\xFF');
  return Py_BuildValue("(Nn)", bytes, end);
}

// Its name, registered at the first use (with the GIL held, which the
// registration never lets go).
const char* loneSurrogateHandler() {
  static const char* const name = [] {
    static PyMethodDef method = {"write_lone_surrogates", writeLoneSurrogates, METH_O, nullptr};
    constexpr const char* kName = "gleaner.lone_surrogate";
    PyObject* handler = PyCFunction_New(&method, nullptr);
    if (!handler || PyCodec_RegisterError(kName, handler) != 0) {
      Py_XDECREF(handler);
      throw py::error_already_set();
    }
    Py_DECREF(handler);
    return kName;
  }();
  return name;
}

}  // namespace

// UTF-8, but a lone surrogate (which a str may hold) becomes the byte 0xFF,
// which begins no sequence: one character of its own, as re counts it, that
// "?", "*" and negated classes take.
void ByteView::encode(py::handle text) {
  encoded_ = true;
  // CPython's own encoder, whose result the str keeps for the next search;
  // where it refuses a lone surrogate, once more with the handler above.
  Py_ssize_t size = 0;
  if (const char* utf8 = PyUnicode_AsUTF8AndSize(text.ptr(), &size)) {
    chars_ = {utf8, static_cast<std::size_t>(size)};
    return;
  }
  PyErr_Clear();
  PyObject* encoded = PyUnicode_AsEncodedString(text.ptr(), "utf-8", loneSurrogateHandler());
  if (!encoded) throw py::error_already_set();
  utf8_ = py::reinterpret_steal<py::object>(encoded);
  chars_ = {PyBytes_AS_STRING(encoded), static_cast<std::size_t>(PyBytes_GET_SIZE(encoded))};
}

std::size_t ByteView::indexOf(std::size_t offset) const {
  if (offset >= chars_.size()) return static_cast<std::size_t>(PyUnicode_GET_LENGTH(text_.ptr()));
  if (counted_.empty()) {
    // Made at the first match that needs it: a count needs none.
    counted_.resize(chars_.size() / 64 + 1);
    const std::uint64_t end = countWords(chars_.data(), chars_.size() / 64, nullptr, counted_.data(), 0);
    counted_.back() = end;
  }
  const std::size_t block = offset / 64 * 64;
  const std::uint64_t leads = leadBits(chars_.data() + block, std::min<std::size_t>(64, chars_.size() - block));
  const std::uint64_t below = (std::uint64_t{1} << (offset % 64)) - 1;
  return static_cast<std::size_t>(counted_[offset / 64] + bitsSet(leads & below));
}

template <class Found>
void ByteView::inText(std::vector<Found>& matches) const {
  if (!encoded_) return;
  AscendingIndex index(chars_);
  for (Found& m : matches) {
    const std::size_t first = index.at(m.offset);
    const std::size_t end = m.offset + m.length;
    std::size_t length = 0;
    if (index.near(end)) {
      length = index.at(end) - first;
    } else if (m.length <= kCountedEnd) {
      // Past the chunk at hand: counted from the start.
      for (std::size_t p = m.offset; p < end; p += 64) {
        const std::uint64_t leads = leadBits(chars_.data() + p, std::min<std::size_t>(64, end - p));
        length += static_cast<std::size_t>(bitsSet(leads));
      }
    } else {
      length = indexOf(end) - first;
    }
    m.offset = first;
    m.length = length;
  }
}

template void ByteView::inText(std::vector<Match>& matches) const;
template void ByteView::inText(std::vector<SetMatch>& matches) const;

Match ByteView::inText(Match m) const {
  if (!encoded_) return m;
  const std::size_t first = indexOf(m.offset);
  return {first, indexOf(m.offset + m.length) - first};
}

py::object ByteView::slice(std::size_t offset, std::size_t length) const {
  PyObject* piece = nullptr;
  if (kind_ == TextKind::str) {
    piece = PyUnicode_Substring(text_.ptr(), static_cast<py::ssize_t>(offset),
                                static_cast<py::ssize_t>(offset + length));
  } else {
    piece = PyBytes_FromStringAndSize(chars_.data() + offset, static_cast<py::ssize_t>(length));
  }
  if (!piece) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(piece);
}

}  // namespace gleaner::python
