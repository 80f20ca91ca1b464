// Texts checked as re checks them, then viewed without a copy.
#include "ByteView.h"

#include <string>

namespace py = pybind11;

namespace gleaner::python {
namespace {

std::string typeName(py::handle object) { return py::str(py::type::handle_of(object).attr("__name__")); }

}  // namespace

void ByteView::Release::operator()(Py_buffer* view) const noexcept {
  PyBuffer_Release(view);
  delete view;
}

ByteView::ByteView(py::handle text, TextKind kind) : kind_(kind) {
  if (PyUnicode_Check(text.ptr())) {
    if (kind != TextKind::str) throw py::type_error("cannot use a bytes pattern on a string-like object");
    if (PyUnicode_KIND(text.ptr()) == PyUnicode_1BYTE_KIND) {
      text_ = py::reinterpret_borrow<py::object>(text);
      chars_ = {static_cast<const char*>(PyUnicode_DATA(text.ptr())),
                static_cast<std::size_t>(PyUnicode_GET_LENGTH(text.ptr()))};
    } else {
      // A wider str has a character above U+00FF, and the encoder says which.
      PyObject* encoded = PyUnicode_AsLatin1String(text.ptr());
      if (!encoded) throw py::error_already_set();
      text_ = py::reinterpret_steal<py::object>(encoded);
      chars_ = {PyBytes_AS_STRING(encoded), static_cast<std::size_t>(PyBytes_GET_SIZE(encoded))};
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

py::object ByteView::slice(std::size_t offset, std::size_t length) const {
  const char* start = chars_.data() + offset;
  const auto size = static_cast<py::ssize_t>(length);
  PyObject* piece = kind_ == TextKind::str ? PyUnicode_DecodeLatin1(start, size, nullptr)
                                           : PyBytes_FromStringAndSize(start, size);
  if (!piece) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(piece);
}

}  // namespace gleaner::python
