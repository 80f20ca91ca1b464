// gleaner._gleaner: gleaner::Matcher for Python, under the Python class
// gleaner.Matcher, which checks the arguments. Every search reads the
// caller's text in place, with the GIL released, and ends on Ctrl-C.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <gleaner/UGleaner.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ByteView.h"
#include "Errors.h"
#include "Interruptible.h"
#include "MatchIterator.h"

namespace py = pybind11;
using gleaner::python::ByteView;
using gleaner::python::interruptible;
using gleaner::python::TextKind;

namespace {

gleaner::CaseMode caseModeNamed(const std::string& name) {
  if (name == "exact") return gleaner::CaseMode::exact;
  if (name == "latin1") return gleaner::CaseMode::latin1;
  if (name == "ascii") return gleaner::CaseMode::ascii;
  throw py::value_error("case must be \"exact\", \"latin1\" or \"ascii\", not \"" + name + "\"");
}

// A compiled pattern and the kind of text it searches.
struct Core {
  gleaner::Matcher matcher;
  TextKind kind;
};

Core compile(const py::bytes& pattern, bool strTexts, const std::string& caseName,
             std::optional<std::size_t> limit, unsigned threads) {
  gleaner::MatchOptions options;
  options.caseMode = caseModeNamed(caseName);
  if (limit) options.matchLimit = *limit;
  options.threads = threads;
  try {
    // Viewed, not copied: a pattern too long is refused before any copy.
    return Core{gleaner::Matcher(std::string_view(pattern), std::move(options)),
                strTexts ? TextKind::str : TextKind::bytes};
  } catch (const gleaner::EGleaner& error) {
    gleaner::python::raisePatternError(error);
  }
}

py::list findAll(const Core& core, py::handle text) {
  const ByteView bytes(text, core.kind);
  const std::vector<gleaner::Match> found =
      interruptible(bytes.chars().size(), [&](std::stop_token stop) { return core.matcher.findAll(bytes.chars(), stop); });
  py::list out(found.size());
  for (std::size_t i = 0; i < found.size(); ++i)
    out[i] = py::make_tuple(found[i].offset, found[i].length);
  return out;
}

std::size_t count(const Core& core, py::handle text) {
  const ByteView bytes(text, core.kind);
  return interruptible(bytes.chars().size(), [&](std::stop_token stop) { return core.matcher.count(bytes.chars(), stop); });
}

// One search into the library's list, then both arrays at its size, filled
// with the GIL released: no Python object per match.
py::tuple findAllArrays(const Core& core, py::handle text) {
  const ByteView bytes(text, core.kind);
  std::vector<gleaner::Match> found =
      interruptible(bytes.chars().size(), [&](std::stop_token stop) { return core.matcher.findAll(bytes.chars(), stop); });
  py::array_t<std::int64_t> offsets(static_cast<py::ssize_t>(found.size()));
  py::array_t<std::int64_t> lengths(static_cast<py::ssize_t>(found.size()));
  std::int64_t* offset = offsets.mutable_data();
  std::int64_t* length = lengths.mutable_data();
  {
    py::gil_scoped_release released;
    for (std::size_t i = 0; i < found.size(); ++i) {
      offset[i] = static_cast<std::int64_t>(found[i].offset);
      length[i] = static_cast<std::int64_t>(found[i].length);
    }
    std::vector<gleaner::Match>().swap(found);
  }
  return py::make_tuple(offsets, lengths);
}

}  // namespace

PYBIND11_MODULE(_gleaner, module) {
  module.doc() = "The compiled half of the package gleaner; use gleaner.Matcher.";
  gleaner::python::rememberMainThread();
  gleaner::python::bindMatchIterator(module);

  py::class_<Core>(module, "Core", "A compiled pattern; gleaner.Matcher holds one.")
      .def(py::init(&compile), py::arg("pattern"), py::arg("str_texts"), py::arg("case"),
           py::arg("limit"), py::arg("threads"))
      .def("find_all", &findAll, py::arg("text"))
      .def("count", &count, py::arg("text"))
      .def(
          "finditer",
          [](const Core& core, py::handle text, bool withText) {
            return gleaner::python::MatchIterator(core.matcher, text, core.kind, withText);
          },
          py::arg("text"), py::arg("with_text"))
      .def("find_all_arrays", &findAllArrays, py::arg("text"))
      .def_property_readonly("min_length", [](const Core& core) { return core.matcher.minLength(); })
      .def_property_readonly("max_length", [](const Core& core) { return core.matcher.maxLength(); });
}
