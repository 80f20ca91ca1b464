// PCRE2 (DFA and JIT) and Hyperscan through their public C interfaces.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "Peers.h"

#include <hs/hs.h>
#include <pcre2.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace gleaner::bench {
namespace {

// The regex goes in by pointer and length, so it needs no terminating null. The caller owns the
// returned code and must release it with pcre2_code_free.
pcre2_code* compile(const std::string& regex, std::uint32_t options) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(regex.data()), regex.size(), options,
                                   &error, &offset, nullptr);
  if (!code) throw std::runtime_error("pcre2_compile failed on " + regex);
  return code;
}

auto subject(std::string_view text) { return reinterpret_cast<PCRE2_SPTR>(text.data()); }

}  // namespace

// `pairs` is the capacity `data` was created with, so the two must change together: matchFrom
// compares against it to decide whether a larger block would help.
struct Pcre2Dfa::Handles {
  pcre2_code* code = nullptr;
  pcre2_match_data* data = nullptr;
  std::uint32_t pairs = 0;
  // Counted in ints, the unit pcre2_dfa_match expects. It grows when a match needs more and keeps
  // that size for later calls.
  std::vector<int> workspace = std::vector<int>(4096);
  std::vector<std::int32_t> lengths;
};

Pcre2Dfa::Pcre2Dfa(const std::string& regex) : handles_(std::make_unique<Handles>()) {
  handles_->code = compile(regex, PCRE2_NO_AUTO_POSSESS);
  handles_->pairs = 1024;
  // The DFA matcher uses one pair for each match length, not for each capture group, so the
  // capacity can't be taken from the pattern and starts as a guess.
  handles_->data = pcre2_match_data_create(handles_->pairs, nullptr);
}

Pcre2Dfa::~Pcre2Dfa() {
  pcre2_match_data_free(handles_->data);
  pcre2_code_free(handles_->code);
}

// Repeats the same match until its buffers are large enough. `out` and `found` are written only
// after a successful call, so a retry adds no duplicates and a false return leaves both as they
// were.
bool Pcre2Dfa::matchFrom(std::string_view text, std::size_t start, unsigned options,
                         std::vector<TMatchPos>& out, std::size_t& found) {
  Handles& h = *handles_;
  for (;;) {
    // The whole text is passed with an offset, not a substring, so lookbehinds and anchors still
    // see what precedes `start`.
    const int rc = pcre2_dfa_match(h.code, subject(text), text.size(), start, options, h.data,
                                   nullptr, h.workspace.data(), h.workspace.size());
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    if (rc == 0) {  // more lengths than room: give it room for every one
      // One start has at most text.size() + 1 lengths, counting the empty one. For 3000 bytes the
      // room becomes 3002, which must suffice; past the 65535 limit a second overflow finds room
      // no larger than `pairs` and throws instead of looping forever.
      const auto room = static_cast<std::uint32_t>(std::min<std::size_t>(text.size() + 2, 65535));
      if (room <= h.pairs) throw std::runtime_error("pcre2_dfa_match: too many lengths at one start");
      pcre2_match_data_free(h.data);
      h.pairs = room;
      h.data = pcre2_match_data_create(h.pairs, nullptr);
      continue;
    }
    if (rc == PCRE2_ERROR_DFA_WSSIZE) {
      h.workspace.resize(h.workspace.size() * 4);
      continue;
    }
    if (rc < 0) throw std::runtime_error("pcre2_dfa_match failed: " + std::to_string(rc));
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(h.data);
    found = ovector[0];
    // Longest first: the list wants them ascending, without the empty one.
    for (int i = rc; i-- > 0;) {
      const auto length = static_cast<std::int32_t>(ovector[2 * i + 1] - ovector[2 * i]);
      if (length > 0) out.push_back({static_cast<std::int32_t>(found + 1), length});
    }
    return true;
  }
}

std::vector<TMatchPos> Pcre2Dfa::anchoredAtEachStart(std::string_view text) {
  std::vector<TMatchPos> out;
  std::size_t found = 0;
  // The result is ignored because a start without a match says nothing about the next one. The
  // list comes out ordered by start, then by length.
  for (std::size_t start = 0; start < text.size(); ++start)
    matchFrom(text, start, PCRE2_ANCHORED | PCRE2_NOTEMPTY_ATSTART, out, found);
  return out;
}

std::vector<TMatchPos> Pcre2Dfa::unanchoredRestarting(std::string_view text) {
  std::vector<TMatchPos> out;
  std::size_t found = 0;
  // Restarting at found + 1, not behind the match, keeps overlapping matches: "a+" on "baaa" finds
  // starts 1, 2 and 3 and lists 3 + 2 + 1 = 6 matches. The search is unanchored, so one failure
  // means no later start matches either.
  for (std::size_t start = 0; start < text.size(); start = found + 1)
    if (!matchFrom(text, start, PCRE2_NOTEMPTY, out, found)) break;
  return out;
}

struct Pcre2JitLeftmost::Handles {
  pcre2_code* code = nullptr;
  pcre2_match_data* data = nullptr;
};

Pcre2JitLeftmost::Pcre2JitLeftmost(const std::string& regex) : handles_(std::make_unique<Handles>()) {
  handles_->code = compile(regex, 0);
  // Has to succeed before findAll runs, since pcre2_jit_match executes only JIT-compiled code and
  // skips the checks of pcre2_match.
  if (pcre2_jit_compile(handles_->code, PCRE2_JIT_COMPLETE) != 0)
    throw std::runtime_error("pcre2_jit_compile failed on " + regex);
  handles_->data = pcre2_match_data_create_from_pattern(handles_->code, nullptr);
}

Pcre2JitLeftmost::~Pcre2JitLeftmost() {
  pcre2_match_data_free(handles_->data);
  pcre2_code_free(handles_->code);
}

std::vector<TMatchPos> Pcre2JitLeftmost::findAll(std::string_view text) {
  std::vector<TMatchPos> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const int rc = pcre2_jit_match(handles_->code, subject(text), text.size(), start, PCRE2_NOTEMPTY,
                                   handles_->data, nullptr);
    if (rc < 0) break;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(handles_->data);
    out.push_back({static_cast<std::int32_t>(ovector[0] + 1),
                   static_cast<std::int32_t>(ovector[1] - ovector[0])});
    // PCRE2_NOTEMPTY keeps empty matches out, which would otherwise leave `start` in place and
    // repeat forever. "a+" on "baaa" gives the single entry {2,3}.
    start = ovector[1];
  }
  return out;
}

namespace {

// The match ends Hyperscan reports over `text`, counted.
std::size_t scanForEnds(const hs_database_t* database, hs_scratch_t* scratch, std::string_view text) {
  std::size_t ends = 0;
  // Captures nothing, so it converts to the C callback type; the counter travels through
  // `context`. Returning 0 lets the scan go on, while any other value would stop it.
  auto onMatch = [](unsigned, unsigned long long, unsigned long long, unsigned, void* context) {
    ++*static_cast<std::size_t*>(context);
    return 0;
  };
  hs_scan(database, text.data(), static_cast<unsigned>(text.size()), 0, scratch, onMatch, &ends);
  return ends;
}

// A compiled database and its scratch, freed with it.
struct HyperscanHandles {
  hs_database_t* database = nullptr;
  hs_scratch_t* scratch = nullptr;
  HyperscanHandles() = default;
  // A copy would free the same database and scratch twice.
  HyperscanHandles(const HyperscanHandles&) = delete;
  HyperscanHandles& operator=(const HyperscanHandles&) = delete;
  ~HyperscanHandles() {
    // Both calls accept null, so this also cleans up when a constructor throws before the scratch
    // or the database exists.
    hs_free_scratch(scratch);
    hs_free_database(database);
  }
  // The scratch of the database once compiled.
  void allocateScratch() {
    if (hs_alloc_scratch(database, &scratch) != HS_SUCCESS) throw std::runtime_error("hs_alloc_scratch failed");
  }
};

}  // namespace

struct HyperscanBlock::Handles : HyperscanHandles {};

HyperscanBlock::HyperscanBlock(const std::string& regex, bool mayBeEmpty)
    : handles_(std::make_unique<Handles>()) {
  hs_compile_error_t* error = nullptr;
  // Hyperscan refuses to compile a pattern that can match the empty string unless this flag is
  // set.
  const unsigned flags = mayBeEmpty ? HS_FLAG_ALLOWEMPTY : 0;
  if (hs_compile(regex.c_str(), flags, HS_MODE_BLOCK, nullptr, &handles_->database, &error) !=
      HS_SUCCESS) {
    // Copied before the error is freed, because the message belongs to it.
    const std::string message = error ? error->message : "unknown error";
    hs_free_compile_error(error);
    throw std::runtime_error("hs_compile failed on " + regex + ": " + message);
  }
  handles_->allocateScratch();
}

// Defined here because unique_ptr can only destroy Handles where the type is complete, and the
// header merely declares it.
HyperscanBlock::~HyperscanBlock() = default;

std::size_t HyperscanBlock::scan(std::string_view text) {
  return scanForEnds(handles_->database, handles_->scratch, text);
}

struct HyperscanMulti::Handles : HyperscanHandles {};

HyperscanMulti::HyperscanMulti(const std::vector<std::string>& regexes) : handles_(std::make_unique<Handles>()) {
  std::vector<const char*> expressions;
  std::vector<unsigned> flags(regexes.size(), HS_FLAG_DOTALL);
  std::vector<unsigned> ids;
  for (const std::string& regex : regexes) {
    ids.push_back(static_cast<unsigned>(expressions.size()));
    // Borrowed pointers: `regexes` must stay unchanged until hs_compile_multi returns.
    expressions.push_back(regex.c_str());
  }
  hs_compile_error_t* error = nullptr;
  const auto begun = std::chrono::steady_clock::now();
  const hs_error_t compiled =
      hs_compile_multi(expressions.data(), flags.data(), ids.data(), static_cast<unsigned>(expressions.size()),
                       HS_MODE_BLOCK, nullptr, &handles_->database, &error);
  // Taken before the scratch is allocated, so that cost stays out of the figure.
  compileSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  if (compiled != HS_SUCCESS) {
    std::string message = error ? error->message : "unknown error";
    // The index is negative when the error belongs to no single pattern.
    if (error && error->expression >= 0) message += " (pattern " + std::to_string(error->expression) + ")";
    hs_free_compile_error(error);
    throw std::runtime_error("hs_compile_multi failed: " + message);
  }
  handles_->allocateScratch();
}

HyperscanMulti::~HyperscanMulti() = default;

std::size_t HyperscanMulti::scan(std::string_view text) {
  return scanForEnds(handles_->database, handles_->scratch, text);
}

std::string pcre2Version() {
  char version[64] = {};
  pcre2_config(PCRE2_CONFIG_VERSION, version);
  return std::string("PCRE2 ") + version;
}

std::string hyperscanVersion() {
  const std::string version = hs_version();
  // Keeps what precedes the first space; without a space, find gives npos and the whole string
  // stays.
  return "Hyperscan " + version.substr(0, version.find(' '));
}

}  // namespace gleaner::bench
