// gleaner._gleaner: gleaner::Matcher for Python. Every search reads the
// caller's buffer in place and runs with the GIL released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <gleaner/UGleaner.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "ByteView.h"
#include "Errors.h"
#include "MatchIterator.h"

namespace py = pybind11;
using gleaner::python::ByteView;
using gleaner::python::withoutGil;

namespace {

gleaner::CaseMode caseModeNamed(const std::string& name) {
  if (name == "exact") return gleaner::CaseMode::exact;
  if (name == "latin1") return gleaner::CaseMode::latin1;
  if (name == "ascii") return gleaner::CaseMode::ascii;
  throw py::value_error("case must be \"exact\", \"latin1\" or \"ascii\", not \"" + name + "\"");
}

const char* caseModeName(gleaner::CaseMode mode) {
  switch (mode) {
    case gleaner::CaseMode::exact:
      return "exact";
    case gleaner::CaseMode::ascii:
      return "ascii";
    case gleaner::CaseMode::latin1:
      break;
  }
  return "latin1";
}

gleaner::Matcher compile(py::handle pattern, const std::string& caseName,
                         std::optional<std::int64_t> limit, std::int64_t threads) {
  std::string text;
  if (PyUnicode_Check(pattern.ptr())) text = gleaner::python::latin1(pattern);
  else if (PyBytes_Check(pattern.ptr())) text = py::reinterpret_borrow<py::bytes>(pattern);
  else throw py::type_error("pattern must be str or bytes");
  if (limit && *limit < 0) throw py::value_error("limit must be None or at least 0");
  if (threads < 0) throw py::value_error("threads must be at least 0");
  gleaner::MatchOptions options;
  options.caseMode = caseModeNamed(caseName);
  if (limit) options.matchLimit = static_cast<std::size_t>(*limit);
  options.threads = static_cast<unsigned>(threads);
  try {
    return gleaner::Matcher(text, std::move(options));
  } catch (const gleaner::EGleaner& error) {
    gleaner::python::raisePatternError(error);
  }
}

py::list findAll(const gleaner::Matcher& matcher, py::handle data) {
  const ByteView bytes(data);
  const std::vector<gleaner::Match> found = withoutGil([&] { return matcher.findAll(bytes.chars()); });
  py::list out(found.size());
  for (std::size_t i = 0; i < found.size(); ++i)
    out[i] = py::make_tuple(found[i].offset, found[i].length);
  return out;
}

std::size_t count(const gleaner::Matcher& matcher, py::handle data) {
  const ByteView bytes(data);
  return withoutGil([&] { return matcher.count(bytes.chars()); });
}

// One search into the library's list, then both arrays at its size, filled
// with the GIL released: no Python object per match.
py::tuple findAllArrays(const gleaner::Matcher& matcher, py::handle data) {
  const ByteView bytes(data);
  std::vector<gleaner::Match> found = withoutGil([&] { return matcher.findAll(bytes.chars()); });
  py::array_t<std::int64_t> offsets(static_cast<py::ssize_t>(found.size()));
  py::array_t<std::int64_t> lengths(static_cast<py::ssize_t>(found.size()));
  std::int64_t* offset = offsets.mutable_data();
  std::int64_t* length = lengths.mutable_data();
  withoutGil([&] {
    for (std::size_t i = 0; i < found.size(); ++i) {
      offset[i] = static_cast<std::int64_t>(found[i].offset);
      length[i] = static_cast<std::int64_t>(found[i].length);
    }
    std::vector<gleaner::Match>().swap(found);
    return 0;
  });
  return py::make_tuple(offsets, lengths);
}

}  // namespace

PYBIND11_MODULE(_gleaner, module) {
  module.doc() =
      "Wildcard search that finds every distinct match in a byte string, overlapping matches\n"
      "and matches that share a start included. Import it as the package gleaner.";

  gleaner::python::bindMatchIterator(module);

  py::class_<gleaner::Matcher>(module, "Matcher", R"doc(
A pattern compiled once, searched over any number of texts, from any number of threads.

Matcher(pattern, *, case="latin1", limit=None, threads=1)

pattern  str (encoded as ISO 8859-1; another character raises ValueError) or bytes, in
         Gleaner's syntax: literals, "?", "*", classes "?[a-z]", "*[!,>]", "*[$3,0-9]".
case     "exact"; "latin1" folds ISO 8859-1 capitals to small letters; "ascii" folds
         "A"-"Z" only and leaves bytes of 128 and above alone (safe on UTF-8).
limit    the most matches one search may hand out; one more raises TooManyMatches.
threads  threads one search uses (0: one per core); the results are the same.

A malformed pattern raises PatternError. A search takes data as str (encoded as
ISO 8859-1) or anything with the buffer protocol (bytes, bytearray, memoryview,
mmap.mmap, a NumPy uint8 array), read in place; matches are (offset, length), the
offset counted in bytes from 0, the length at least 1, ordered by offset, then length.
)doc")
      .def(py::init(&compile), py::arg("pattern"), py::kw_only(), py::arg("case") = "latin1",
           py::arg("limit") = py::none(), py::arg("threads") = 1)
      .def("find_all", &findAll, py::arg("data"),
           "Every match as a list of (offset, length) tuples.")
      .def("count", &count, py::arg("data"), "The number of matches, without a list.")
      .def(
          "finditer",
          [](const gleaner::Matcher& matcher, py::handle data) {
            return gleaner::python::MatchIterator(matcher, data);
          },
          py::arg("data"),
          "The matches one at a time, as (offset, length), found as they are asked for.\n"
          "The data stays exported (a bytearray cannot be resized) until the iterator\n"
          "is exhausted or dropped.")
      .def("find_all_arrays", &findAllArrays, py::arg("data"),
           "Every match as two NumPy int64 arrays (offsets, lengths), without a Python\n"
           "object per match.")
      .def_property_readonly(
          "pattern", [](const gleaner::Matcher& m) { return py::bytes(m.pattern()); },
          "The pattern as bytes.")
      .def_property_readonly(
          "case", [](const gleaner::Matcher& m) { return caseModeName(m.caseMode()); },
          "\"exact\", \"latin1\" or \"ascii\".")
      .def_property_readonly(
          "limit",
          [](const gleaner::Matcher& m) -> std::optional<std::size_t> {
            const std::size_t limit = m.options().matchLimit;
            if (limit == std::numeric_limits<std::size_t>::max()) return std::nullopt;
            return limit;
          },
          "The most matches one search hands out, or None.")
      .def_property_readonly(
          "threads", [](const gleaner::Matcher& m) { return m.options().threads; },
          "Threads one search uses; 0 is one per core.")
      .def("__repr__", [](const gleaner::Matcher& m) {
        return "gleaner.Matcher(" + py::repr(py::bytes(m.pattern())).cast<std::string>() +
               ", case=\"" + caseModeName(m.caseMode()) + "\")";
      });
}
