// Lists of small tuples of ints, made through the C API: pybind11's casts
// cost more than the search for a list of many short matches.
#pragma once

#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>

namespace gleaner::python {

// A list of `rows` tuples of N ints, field k of tuple i being field(i, k).
template <std::size_t N, class Field>
pybind11::list listOfIntTuples(std::size_t rows, Field&& field) {
  auto out = pybind11::reinterpret_steal<pybind11::list>(PyList_New(static_cast<Py_ssize_t>(rows)));
  if (!out) throw pybind11::error_already_set();
  for (std::size_t i = 0; i < rows; ++i) {
    std::array<PyObject*, N> ints{};
    PyObject* tuple = nullptr;
    std::size_t made = 0;
    while (made < N && (ints[made] = PyLong_FromSize_t(field(i, made))) != nullptr) ++made;
    if (made == N) tuple = PyTuple_New(static_cast<Py_ssize_t>(N));
    if (!tuple) {
      for (std::size_t k = 0; k < made; ++k) Py_DECREF(ints[k]);
      throw pybind11::error_already_set();
    }
    for (std::size_t k = 0; k < N; ++k) PyTuple_SET_ITEM(tuple, static_cast<Py_ssize_t>(k), ints[k]);
    // Ints only, so no reference cycle: untracked, as the collector would
    // leave it at its first pass, it costs the collections on the way nothing.
    PyObject_GC_UnTrack(tuple);
    PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(i), tuple);
  }
  return out;
}

}  // namespace gleaner::python
