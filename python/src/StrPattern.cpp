// str patterns encoded once, with the forms a search of a one-byte str needs.
#include "StrPattern.h"

namespace py = pybind11;

namespace gleaner::python {

CaseMode caseModeNamed(const std::string& name) {
  if (name == "exact") return CaseMode::exact;
  if (name == "latin1") return CaseMode::latin1;
  if (name == "ascii") return CaseMode::ascii;
  if (name == "unicode") return CaseMode::unicode;
  throw py::value_error("case must be \"exact\", \"latin1\", \"ascii\" or \"unicode\", not \"" + name + "\"");
}

// Counts each byte that is not a continuation byte (10xxxxxx). An offset inside a character counts
// that character too: over "\xC3\xA9b", offsets 1 and 2 both give 1. An offset past the end gives
// the count of the whole text.
std::int32_t charactersBefore(std::string_view utf8, std::int32_t offset) {
  std::int32_t n = 0;
  for (std::int32_t p = 0; p < offset && static_cast<std::size_t>(p) < utf8.size(); ++p)
    n += (static_cast<unsigned char>(utf8[static_cast<std::size_t>(p)]) & 0xC0) != 0x80;
  return n;
}

StrPattern strPattern(py::handle pattern) {
  StrPattern out;
  // The encoder also rejects an argument that is not a str, so it has to run before the PyUnicode
  // macros below, which check nothing.
  PyObject* encoded = PyUnicode_AsEncodedString(pattern.ptr(), "utf-8", "surrogatepass");
  if (!encoded) throw py::error_already_set();
  out.utf8.assign(PyBytes_AS_STRING(encoded), static_cast<std::size_t>(PyBytes_GET_SIZE(encoded)));
  Py_DECREF(encoded);
  const int kind = PyUnicode_KIND(pattern.ptr());
  const void* data = PyUnicode_DATA(pattern.ptr());
  const auto length = static_cast<std::size_t>(PyUnicode_GET_LENGTH(pattern.ptr()));
  for (std::size_t i = 0; i < length; ++i) {
    const Py_UCS4 c = PyUnicode_READ(kind, data, i);
    out.placeholder += c < 256 ? static_cast<char>(c) : 'x';
  }
  // CPython stores a str in its narrowest kind, so one-byte storage means that no character became
  // 'x' above.
  if (kind == PyUnicode_1BYTE_KIND) out.latin1 = out.placeholder;
  return out;
}

}  // namespace gleaner::python
