// Builds the Python exceptions of gleaner._errors from an EGleaner.
#include "Errors.h"

#include <optional>
#include <string>
#include <string_view>

namespace py = pybind11;

namespace gleaner::python {
namespace {

[[noreturn]] void raise(const py::object& type, const py::object& instance) {
  PyErr_SetObject(type.ptr(), instance.ptr());
  throw py::error_already_set();
}

py::object errorType(const char* name) { return py::module_::import("gleaner._errors").attr(name); }

}  // namespace

void raisePatternError(const EGleaner& error) {
  // The library counts from 1 and says 0 for "no element"; Python indexes
  // the pattern from 0 and says None.
  // A set's error names the pattern as the list it was built from indexes it.
  const bool placed = error.offset() > 0;
  const std::optional<std::size_t> index = error.patternIndex();
  std::string message = "invalid pattern";
  if (index) message += " patterns[" + std::to_string(*index) + "]";
  if (placed) message += " at offset " + std::to_string(error.offset() - 1);
  message += ": ";
  message += error.reason().empty() ? std::string(error.what()) : error.reason();
  const py::object offset = placed ? py::object(py::int_(error.offset() - 1)) : py::none();
  const py::object indexObject = index ? py::object(py::int_(*index)) : py::none();
  const py::object type = errorType("PatternError");
  raise(type, type(py::str(message), offset, py::str(error.reason()), indexObject));
}

void raiseSearchError(const EGleaner& error) {
  if (std::string_view(error.what()) == "Matcher: too many matches") {
    const py::object type = errorType("TooManyMatches");
    raise(type, type(py::str(error.what())));
  }
  PyErr_SetString(PyExc_RuntimeError, error.what());
  throw py::error_already_set();
}

}  // namespace gleaner::python
