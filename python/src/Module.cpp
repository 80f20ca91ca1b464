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
#include "IntTuples.h"
#include "MatchIterator.h"
#include "SetBinding.h"
#include "StrPattern.h"

namespace py = pybind11;
using gleaner::python::ByteView;
using gleaner::python::caseModeNamed;
using gleaner::python::charactersBefore;
using gleaner::python::interruptible;
using gleaner::python::StrPattern;
using gleaner::python::strPattern;
using gleaner::python::TextKind;

namespace {

// A compiled pattern and the kind of text it searches. A str pattern is
// compiled in the UTF-8 mode, and, where its meaning over one-byte
// characters is the same, also in bytes mode for the strs searched in place.
struct Core {
  gleaner::Matcher matcher;
  std::optional<gleaner::Matcher> latin1;
  TextKind kind;
  std::size_t minLength = 0;  // in the text's units: characters for a str pattern
  std::optional<std::size_t> maxLength;

  ByteView view(py::handle text) const { return ByteView(text, kind, latin1.has_value()); }
  const gleaner::Matcher& forText(const ByteView& text) const {
    return latin1 && !text.encoded() ? *latin1 : matcher;
  }
};

Core compile(py::handle pattern, bool strTexts, const std::string& caseName, bool utf8Text,
             std::optional<std::size_t> limit, unsigned threads) {
  gleaner::MatchOptions options;
  options.caseMode = caseModeNamed(caseName);
  if (limit) options.matchLimit = *limit;
  options.threads = threads;
  if (!strTexts) {
    if (options.caseMode == gleaner::CaseMode::unicode && !utf8Text)
      throw py::value_error("case=\"unicode\" needs str patterns or text=\"utf8\"");
    options.text = utf8Text ? gleaner::TextMode::utf8 : gleaner::TextMode::bytes;
    try {
      // Viewed, not copied: a pattern too long is refused before any copy.
      const auto bytes = py::reinterpret_borrow<py::bytes>(pattern);
      gleaner::Matcher matcher(std::string_view(bytes), options);
      const std::size_t fewest = matcher.minLength();
      const std::optional<std::size_t> most = matcher.maxLength();
      return Core{std::move(matcher), std::nullopt, TextKind::bytes, fewest, most};
    } catch (const gleaner::EGleaner& error) {
      gleaner::python::raisePatternError(error);
    }
  }
  const StrPattern text = strPattern(pattern);
  options.text = gleaner::TextMode::utf8;
  try {
    gleaner::Matcher matcher(text.utf8, options);
    // Codes ("#N") keep their low 8 bits in bytes mode, and unicode case
    // folds some of ISO 8859-1 to characters beyond it: those patterns
    // search every str as UTF-8.
    std::optional<gleaner::Matcher> latin1;
    if (text.sameInBytesMode(options.caseMode)) {
      gleaner::MatchOptions bytesOptions = options;
      bytesOptions.text = gleaner::TextMode::bytes;
      latin1.emplace(*text.latin1, bytesOptions);
    }
    const gleaner::Matcher lengths(text.placeholder, true);
    return Core{std::move(matcher), std::move(latin1), TextKind::str, lengths.minLength(), lengths.maxLength()};
  } catch (const gleaner::EGleaner& error) {
    if (error.offset() <= 0) gleaner::python::raisePatternError(error);
    gleaner::python::raisePatternError(gleaner::EGleaner(
        error.what(), charactersBefore(text.utf8, error.offset() - 1) + 1, error.reason()));
  }
}

// The matches as (offset, length) tuples, listed through the C API.
py::list findAll(const Core& core, py::handle text) {
  const ByteView bytes = core.view(text);
  const gleaner::Matcher& matcher = core.forText(bytes);
  std::vector<gleaner::Match> found = interruptible(bytes.chars().size(), [&](std::stop_token stop) {
    std::vector<gleaner::Match> matches = matcher.findAll(bytes.chars(), stop);
    bytes.inText(matches);
    return matches;
  });
  return gleaner::python::listOfIntTuples<2>(
      found.size(), [&](std::size_t i, std::size_t k) { return k == 0 ? found[i].offset : found[i].length; });
}

std::size_t count(const Core& core, py::handle text) {
  const ByteView bytes = core.view(text);
  const gleaner::Matcher& matcher = core.forText(bytes);
  return interruptible(bytes.chars().size(), [&](std::stop_token stop) { return matcher.count(bytes.chars(), stop); });
}

// One search into the library's list, then both arrays at its size, filled
// with the GIL released: no Python object per match.
py::tuple findAllArrays(const Core& core, py::handle text) {
  const ByteView bytes = core.view(text);
  const gleaner::Matcher& matcher = core.forText(bytes);
  std::vector<gleaner::Match> found =
      interruptible(bytes.chars().size(), [&](std::stop_token stop) { return matcher.findAll(bytes.chars(), stop); });
  py::array_t<std::int64_t> offsets(static_cast<py::ssize_t>(found.size()));
  py::array_t<std::int64_t> lengths(static_cast<py::ssize_t>(found.size()));
  std::int64_t* offset = offsets.mutable_data();
  std::int64_t* length = lengths.mutable_data();
  {
    py::gil_scoped_release released;
    bytes.inText(found);
    for (std::size_t i = 0; i < found.size(); ++i) {
      const gleaner::Match m = found[i];
      offset[i] = static_cast<std::int64_t>(m.offset);
      length[i] = static_cast<std::int64_t>(m.length);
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
  gleaner::python::bindMatcherSet(module);

  py::class_<Core>(module, "Core", "A compiled pattern; gleaner.Matcher holds one.")
      .def(py::init(&compile), py::arg("pattern"), py::arg("str_texts"), py::arg("case"),
           py::arg("utf8_text"), py::arg("limit"), py::arg("threads"))
      .def("find_all", &findAll, py::arg("text"))
      .def("count", &count, py::arg("text"))
      .def(
          "finditer",
          [](const Core& core, py::handle text, bool withText) {
            const gleaner::Matcher* latin1 = core.latin1 ? &*core.latin1 : nullptr;
            return gleaner::python::MatchIterator(core.matcher, latin1, text, core.kind, latin1 != nullptr,
                                                  withText);
          },
          py::arg("text"), py::arg("with_text"))
      .def("find_all_arrays", &findAllArrays, py::arg("text"))
      .def_property_readonly("min_length", [](const Core& core) { return core.minLength; })
      .def_property_readonly("max_length", [](const Core& core) { return core.maxLength; });
}
