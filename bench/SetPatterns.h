// Pattern sets drawn from the vocabulary of a text of words: the same
// patterns and bytes on every machine and run.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace gleaner::bench {

// 5,000 distinct words of 4 to 9 lowercase letters, whose letters follow
// their frequencies in English.
const std::vector<std::string>& setVocabulary();

// `size` bytes of words of the vocabulary, the frequent ones drawn far more
// often than the rare ones as in English, separated by blanks; some words
// end in a comma or a full stop, and lines end after some ten words.
std::string vocabularyText(std::size_t size);

// The first `count` patterns of one fixed sequence drawn from the
// vocabulary, so that a smaller set is the start of a larger one:
// 40 % a word with one letter turned into "?", 30 % a word, "*[!,#32]" and
// the first three letters of another word, 30 % a plain word.
std::vector<std::string> setPatterns(std::size_t count);

// The first `count` patterns of a second fixed sequence from the vocabulary,
// of shapes whose fixed bytes are too few or too common to give a key of
// 3 or 4 rare bytes: 25 % two neighbouring letters of a word, 25 % "?" and
// a class of five letters around a word's letter, then the next letter or
// a class of five around it (`??[c-g]n`, `??[c-g]?[l-p]`), 25 % "*[!,#32]"
// and the last three letters of a word, 25 % "??" and two neighbouring
// letters of a word. Such two letters are both of "etaoins", their ranks
// there summing to at most 6 ("te", "ao", "ne"; not "in" nor "so").
std::vector<std::string> keylessSetPatterns(std::size_t count);

// A pattern as Hyperscan's regex (to be compiled with HS_FLAG_DOTALL).
std::string setRegex(const std::string& pattern);

// A pattern as an extended regex of grep and ripgrep, which search line by
// line: "?" becomes ".", "*[!,#32]" becomes "[^ ]*".
std::string lineRegex(const std::string& pattern);

}  // namespace gleaner::bench
