// Which matches -w and -x keep, judged by the bytes just around each: -w
// wants no word character (letter, digit or _) on either side, -x a line
// start before and a line end after.
#pragma once

#include <cstddef>
#include <string_view>

namespace findall {

class MatchBounds {
 public:
  // `utf8`: the characters around a match are read as UTF-8 (a UTF-8
  // locale); otherwise each byte is one, and only ASCII ones are letters.
  MatchBounds(bool words, bool wholeLines, bool utf8) : words_(words), wholeLines_(wholeLines), utf8_(utf8) {}

  // The bytes a judgment reads on each side of a match.
  static constexpr std::size_t kReach = 4;

  // Whether anything is judged: else every match is kept.
  bool active() const noexcept { return words_ || wholeLines_; }

  // `before`: the (up to kReach) bytes just before the match, empty at the
  // start of the input or of a line view's piece; `after`: those just after
  // it, empty at the end.
  bool keeps(std::string_view before, std::string_view after) const;

 private:
  bool wordBefore(std::string_view before) const;
  bool wordAfter(std::string_view after) const;

  bool words_;
  bool wholeLines_;
  bool utf8_;
};

}  // namespace findall
