// Every search reads the caller's text in place, with the GIL released, and
// ends on Ctrl-C, as a Matcher's do; matches carry the pattern's index.
#include "SetBinding.h"

#include <pybind11/numpy.h>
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
#include "StrPattern.h"

namespace py = pybind11;

namespace gleaner::python {
namespace {

// A compiled set and the kind of text it searches. A set of str patterns is
// compiled in the UTF-8 mode and, where every pattern means the same over
// one-byte characters, also in bytes mode for the strs searched in place.
// An empty set has no kind: it takes a text of either and finds nothing.
struct SetCore {
  MatcherSet set;
  std::optional<MatcherSet> latin1;
  std::optional<TextKind> kind;

  // A text of the set's kind, or of either kind for a set without one.
  TextKind kindFor(py::handle text) const {
    if (kind) return *kind;
    return PyUnicode_Check(text.ptr()) ? TextKind::str : TextKind::bytes;
  }
  // An empty set searches nothing: any str is viewed where it is.
  bool inPlace() const { return latin1.has_value() || set.empty(); }
  ByteView view(py::handle text) const { return ByteView(text, kindFor(text), inPlace()); }
  const MatcherSet& forText(const ByteView& text) const { return latin1 && !text.encoded() ? *latin1 : set; }
};

MatchOptions optionsOf(const std::string& caseName, std::optional<std::size_t> limit, unsigned threads) {
  MatchOptions options;
  options.caseMode = caseModeNamed(caseName);
  if (limit) options.matchLimit = *limit;
  options.threads = threads;
  return options;
}

// patterns: a tuple of bytes, or of str, as `kind` says ("bytes", "str", or
// None for an empty tuple).
SetCore compileSet(const py::tuple& patterns, std::optional<std::string> kind, const std::string& caseName,
                   bool utf8Text, std::optional<std::size_t> limit, unsigned threads) {
  MatchOptions options = optionsOf(caseName, limit, threads);
  if (kind == "bytes") {
    if (options.caseMode == CaseMode::unicode && !utf8Text)
      throw py::value_error("case=\"unicode\" needs str patterns or text=\"utf8\"");
    options.text = utf8Text ? TextMode::utf8 : TextMode::bytes;
    // Viewed, not copied: the tuple holds them.
    std::vector<std::string_view> views;
    views.reserve(patterns.size());
    for (py::handle pattern : patterns) views.emplace_back(py::reinterpret_borrow<py::bytes>(pattern));
    try {
      return SetCore{MatcherSet(views, options), std::nullopt, TextKind::bytes};
    } catch (const EGleaner& error) {
      raisePatternError(error);
    }
  }
  std::vector<StrPattern> texts;
  texts.reserve(patterns.size());
  for (py::handle pattern : patterns) texts.push_back(strPattern(pattern));
  options.text = TextMode::utf8;
  try {
    std::vector<std::string_view> utf8;
    bool sameInBytesMode = !texts.empty();
    for (const StrPattern& text : texts) {
      utf8.emplace_back(text.utf8);
      sameInBytesMode = sameInBytesMode && text.sameInBytesMode(options.caseMode);
    }
    MatcherSet set(utf8, options);
    std::optional<MatcherSet> latin1;
    if (sameInBytesMode) {
      std::vector<std::string_view> bytes;
      for (const StrPattern& text : texts) bytes.emplace_back(*text.latin1);
      MatchOptions bytesOptions = options;
      bytesOptions.text = TextMode::bytes;
      latin1.emplace(bytes, bytesOptions);
    }
    const std::optional<TextKind> textKind = texts.empty() ? std::nullopt : std::optional(TextKind::str);
    return SetCore{std::move(set), std::move(latin1), textKind};
  } catch (const EGleaner& error) {
    const std::optional<std::size_t> index = error.patternIndex();
    if (error.offset() <= 0 || !index) raisePatternError(error);
    const std::int32_t offset = charactersBefore(texts[*index].utf8, error.offset() - 1) + 1;
    raisePatternError(EGleaner(error.what(), offset, error.reason(), *index));
  }
}

// The matches as (offset, length, index) tuples, listed as Matcher.find_all's.
py::list findAll(const SetCore& core, py::handle text) {
  const ByteView bytes = core.view(text);
  const MatcherSet& set = core.forText(bytes);
  std::vector<SetMatch> found = interruptible(bytes.chars().size(), [&](std::stop_token stop) {
    std::vector<SetMatch> matches = set.findAll(bytes.chars(), stop);
    bytes.inText(matches);
    return matches;
  });
  return listOfIntTuples<3>(found.size(), [&](std::size_t i, std::size_t k) {
    return k == 0 ? found[i].offset : k == 1 ? found[i].length : found[i].pattern;
  });
}

std::vector<std::size_t> count(const SetCore& core, py::handle text) {
  const ByteView bytes = core.view(text);
  const MatcherSet& set = core.forText(bytes);
  return interruptible(bytes.chars().size(), [&](std::stop_token stop) { return set.count(bytes.chars(), stop); });
}

// One search into the library's list, then the three arrays at its size,
// filled with the GIL released.
py::tuple findAllArrays(const SetCore& core, py::handle text) {
  const ByteView bytes = core.view(text);
  const MatcherSet& set = core.forText(bytes);
  std::vector<SetMatch> found =
      interruptible(bytes.chars().size(), [&](std::stop_token stop) { return set.findAll(bytes.chars(), stop); });
  const auto size = static_cast<py::ssize_t>(found.size());
  py::array_t<std::int64_t> offsets(size), lengths(size), patterns(size);
  std::int64_t* offset = offsets.mutable_data();
  std::int64_t* length = lengths.mutable_data();
  std::int64_t* pattern = patterns.mutable_data();
  {
    py::gil_scoped_release released;
    bytes.inText(found);
    for (std::size_t i = 0; i < found.size(); ++i) {
      offset[i] = static_cast<std::int64_t>(found[i].offset);
      length[i] = static_cast<std::int64_t>(found[i].length);
      pattern[i] = static_cast<std::int64_t>(found[i].pattern);
    }
    std::vector<SetMatch>().swap(found);
  }
  return py::make_tuple(offsets, lengths, patterns);
}

SetMatchIterator finditer(const SetCore& core, py::handle text, bool withText) {
  return SetMatchIterator(core.set, core.latin1 ? &*core.latin1 : nullptr, text, core.kindFor(text), core.inPlace(),
                          withText);
}

}  // namespace

void bindMatcherSet(py::module_& module) {
  bindSetMatchIterator(module);
  py::class_<SetCore>(module, "SetCore", "A compiled set of patterns; gleaner.MatcherSet holds one.")
      .def(py::init(&compileSet), py::arg("patterns"), py::arg("kind"), py::arg("case"), py::arg("utf8_text"),
           py::arg("limit"), py::arg("threads"))
      .def("find_all", &findAll, py::arg("text"))
      .def("count", &count, py::arg("text"))
      .def("finditer", &finditer, py::arg("text"), py::arg("with_text"))
      .def("find_all_arrays", &findAllArrays, py::arg("text"));
}

}  // namespace gleaner::python
