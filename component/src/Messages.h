// Every message the component raises, and the reasons a pattern is refused,
// in one table: tests, fuzzers and the manual name exactly these texts.
#pragma once

namespace gleaner::detail {

namespace message {
// Shared by several refusals: the UTF-8 check gives a byte offset, a class gives the position of
// its opener, and an overlong pattern gives 0. The reason tells them apart.
inline constexpr char kInvalidPattern[] = "TPatternPart.create: invalid pattern";
inline constexpr char kInvalidPatternOrEmpty[] = "TPatternPart.create: invalid pattern or empty";
inline constexpr char kTooManyMatches[] = "TGleaner.findFirst: too many matches";
inline constexpr char kTextTooLong[] = "TGleaner.findFirst: text too long";
inline constexpr char kFindPrevFirst[] = "TGleaner.findPrev: You first have to call the method findFirst";
inline constexpr char kFindNextFirst[] = "TGleaner.findNext: You first have to call the method findFirst";
inline constexpr char kFindLastFirst[] = "TGleaner.findLast: You first have to call the method findFirst";
inline constexpr char kMatcherTooManyMatches[] = "Matcher: too many matches";
inline constexpr char kMatcherStopped[] = "Matcher: search stopped";
inline constexpr char kNotDefined[] = "Pattern is not defined yet.";
inline constexpr char kUnicodeCaseOnBytes[] = "Matcher: unicode case needs UTF-8 text";
}  // namespace message

// EGleaner::reason() of a refused pattern; one per way the compiler refuses.
namespace reason {
inline constexpr char kOutsideThePattern[] = "position outside the pattern";
inline constexpr char kPatternTooLong[] = "pattern too long";
// The search for "]" stops at the next opener, so "*[ab?[c]" is refused at position 1.
inline constexpr char kUnterminatedClass[] = "unterminated class";
inline constexpr char kCountNotANumber[] = "count prefix not a number";
inline constexpr char kCountTooLarge[] = "count prefix too large";
inline constexpr char kCountBelowZero[] = "count prefix below 0";
inline constexpr char kNothingAfterNegation[] = "nothing after the negation";
// "?[a,,b]" ends here: two commas in mid-body leave nothing between them, while three would name
// the comma itself.
inline constexpr char kEmptyElement[] = "empty element";
// As in "?[-b]", where nothing stands before the hyphen.
inline constexpr char kRangeWithoutEnd[] = "range without an end";
inline constexpr char kMalformedElement[] = "element neither a character, a code nor a range";
inline constexpr char kCodeNotANumber[] = "code not a number";
// The number does not fit in 32 bits. A byte class keeps the low 8 bits of one that fits, so #300
// becomes 44.
inline constexpr char kCodeTooLarge[] = "code too large";
// In "?[a-]" the separator added at the end is taken as the upper end of the range, so no closing
// comma is left.
inline constexpr char kTrailingHyphen[] = "class ends in a hyphen";
inline constexpr char kCodeNotACharacter[] = "code not a character";
inline constexpr char kInvalidUtf8[] = "invalid UTF-8";
}  // namespace reason

}  // namespace gleaner::detail
