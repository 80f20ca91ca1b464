// The group count of a plan with character steps. A count needs no
// positions, so it may run over characters in place of bytes: the
// characters that every step takes or refuses alike form a class, each
// class gets one byte, and the byte counter of the plan over those class
// bytes counts the text written one class byte a character. Its matches are
// those of the plan over the text, one for one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "compile/Utf8.h"
#include "engines/groups/GroupCounter.h"
#include "plan/SearchPlan.h"

namespace gleaner::detail {

class CharacterClasses {
 public:
  // Null where the plan's characters form more than 256 classes or one of
  // its byte steps takes no whole characters alone.
  static std::unique_ptr<const CharacterClasses> make(const SearchPlan& plan, const CountTuning& tuning);

  // As GroupCounter's, over the class bytes of `text`; nothing where the
  // class text would pass the memory a search may take beside its text.
  std::optional<std::size_t> count(std::string_view text, const std::vector<StartRange>& starts,
                                   const GroupCounter::Context& context) const;
  std::optional<std::vector<std::size_t>> countEach(std::string_view text, const std::vector<StartRange>& ranges,
                                                    const GroupCounter::Context& context) const;
  double projectedDensity(std::string_view text, std::size_t probeBytes, const GroupCounter::Context& context,
                          double around, double* stepsPerMatch) const;

  // The class byte of a character's code (Utf8.h).
  std::uint8_t classOf(char32_t code) const noexcept;

  // The class text of the characters that begin in text[0, to), with the
  // characters that begin before each of `bounds` (ascending, at most `to`)
  // in `at`; on the runner's threads where it has several.
  struct ClassText {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
    std::size_t bytesRead = 0;  // where the last character read ends
    std::vector<std::size_t> at;
    std::string_view view() const noexcept { return {reinterpret_cast<const char*>(bytes.get()), size}; }
  };
  ClassText translate(std::string_view text, std::size_t to, const std::vector<std::size_t>& bounds,
                      WorkWatch* watch, const TaskRunner* tasks = nullptr) const;

 private:
  // What `count(class text, its ranges, context)` gives over the class text
  // of `text` from the first of `ranges` on; nothing where that text would
  // not fit. Defined beside its two callers.
  template <class Count>
  auto overClassText(std::string_view text, const std::vector<StartRange>& ranges,
                     const GroupCounter::Context& context, Count&& count) const
      -> decltype(count(std::string_view(), ranges, context));
  // The plan over class bytes of a plan with character steps, or null where
  // its characters form more than 256 classes or one of its byte steps
  // takes no whole characters alone. ASCII characters keep their bytes
  // where those beyond form at most `beyondAscii` classes (up to 128).
  static std::shared_ptr<const SearchPlan> classPlan(const SearchPlan& plan, CharacterClasses& classes,
                                                     unsigned beyondAscii);
  // The characters that begin in text[p, to) written from `into`: how many,
  // the ones before each of bounds[0, boundCount) added to `at`, and where
  // the last one ends in `end`.
  std::size_t translatePiece(std::string_view text, std::size_t p, std::size_t to, const std::size_t* bounds,
                             std::size_t boundCount, std::uint8_t* into, std::vector<std::size_t>& at,
                             std::size_t& end, WorkWatch* watch) const;

  std::size_t pieceBytes_ = 0;                 // translated on the threads in pieces of at least this
  bool asciiAsItself_ = false;                 // each ASCII character its own class and byte
  std::array<std::uint8_t, 256> ascii_{};      // of each ASCII byte (those beyond: anything)
  std::array<std::uint8_t, 0x10000> basic_{};  // the class of each code below U+10000
  std::array<std::uint8_t, 256> invalid_{};    // of each byte of no sequence
  std::vector<char32_t> from_;                 // the classes beyond: from each code on,
  std::vector<std::uint8_t> beyond_;           // this one
  std::unique_ptr<const GroupCounter> counter_;
};

}  // namespace gleaner::detail
