// Buffer export and ISO 8859-1 encoding of the texts and patterns a search takes.
#include "ByteView.h"

namespace py = pybind11;

namespace gleaner::python {

py::bytes latin1(py::handle text) {
  PyObject* encoded = PyUnicode_AsLatin1String(text.ptr());
  if (!encoded) throw py::error_already_set();
  return py::reinterpret_steal<py::bytes>(encoded);
}

void ByteView::Release::operator()(Py_buffer* view) const noexcept {
  PyBuffer_Release(view);
  delete view;
}

ByteView::ByteView(py::handle data) {
  py::handle source = data;
  if (PyUnicode_Check(data.ptr())) {
    encoded_ = latin1(data);
    source = encoded_;
  }
  auto view = std::make_unique<Py_buffer>();
  // PyBUF_SIMPLE: one contiguous run of bytes, whatever the item type; a
  // strided view is refused with BufferError rather than copied.
  if (PyObject_GetBuffer(source.ptr(), view.get(), PyBUF_SIMPLE) != 0) throw py::error_already_set();
  view_.reset(view.release());
  chars_ = {static_cast<const char*>(view_->buf), static_cast<std::size_t>(view_->len)};
}

}  // namespace gleaner::python
