// Words follow Zipf's law over the vocabulary (rank r drawn in proportion to
// 1 / r), the law of the words of English text.
#include "SetPatterns.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string_view>

#include "BenchInputs.h"
#include "RegexTranslation.h"
#include "SeededRandom.h"

namespace gleaner::bench {
namespace {

constexpr std::size_t kWords = 5000;
// lineRegex looks for this exact text and writes "[^ ]*" for it, so the two must change together.
const char* const kAnyButBlank = "*[!,#32]";

// Cumulative weights of the ranks, scaled to 2^32, for a binary search.
const std::vector<std::uint64_t>& zipfTable() {
  static const std::vector<std::uint64_t> table = [] {
    std::vector<double> weights(kWords);
    double sum = 0;
    for (std::size_t r = 0; r < kWords; ++r) sum += weights[r] = 1.0 / static_cast<double>(r + 1);
    std::vector<std::uint64_t> out(kWords);
    double running = 0;
    for (std::size_t r = 0; r < kWords; ++r) {
      running += weights[r];
      // Entry r is the share of ranks 0 to r, so rank r owns the picks from entry r - 1 up to, but
      // not including, entry r. Rank 0, with a weight sum near 9.09, takes about 11% of them.
      out[r] = static_cast<std::uint64_t>(running / sum * 4294967296.0);
    }
    // Rounding in the running sum could leave the last entry short of 2^32, and a pick above it
    // would give rank kWords, one past the vocabulary.
    out.back() = std::uint64_t{1} << 32;
    return out;
  }();
  return table;
}

std::size_t zipfRank(testing::SeededRandom& random) {
  // Two 16-bit draws make one pick below 2^32, the scale of the table.
  const std::uint64_t pick = (static_cast<std::uint64_t>(random.below(1u << 16)) << 16) | random.below(1u << 16);
  const auto& table = zipfTable();
  return static_cast<std::size_t>(std::upper_bound(table.begin(), table.end(), pick) - table.begin());
}

}  // namespace

const std::vector<std::string>& setVocabulary() {
  // The fixed seed gives the same words in the same order on every run; words have 4 to 9 letters,
  // and repeats are drawn again.
  static const std::vector<std::string> words = [] {
    testing::SeededRandom random(5000);
    std::vector<std::string> out;
    std::set<std::string> seen;
    while (out.size() < kWords) {
      std::string word(4 + random.below(6), 'a');
      for (char& c : word) c = englishLetter(random);
      if (seen.insert(word).second) out.push_back(word);
    }
    return out;
  }();
  return words;
}

std::string vocabularyText(std::size_t size) {
  const auto& words = setVocabulary();
  testing::SeededRandom random(64);
  std::string out;
  // The last round may pass `size` by up to 10 bytes: a word of 9, a mark and a separator, begun
  // one byte short.
  out.reserve(size + 16);
  std::size_t onLine = 0;
  while (out.size() < size) {
    out += words[zipfRank(random)];
    const std::size_t mark = random.below(20);
    if (mark == 0) out += ',';
    else if (mark == 1) out += '.';
    // The limit is drawn anew after each word, so a line ends after 8 words at the earliest and 13
    // at the latest.
    if (++onLine >= 8 + random.below(6)) {
      out += '\n';
      onLine = 0;
    } else {
      out += ' ';
    }
  }
  out.resize(size);
  return out;
}

// The seed does not depend on `count`, so a shorter list is the start of a longer one. Of ten
// kinds, four put "?" in place of one letter, three join a word to the first three letters of
// another, and three keep the word whole. Repeated patterns are not removed.
std::vector<std::string> setPatterns(std::size_t count) {
  const auto& words = setVocabulary();
  testing::SeededRandom random(1000);
  std::vector<std::string> out;
  out.reserve(count);
  while (out.size() < count) {
    std::string word = words[random.below(words.size())];
    const std::size_t kind = random.below(10);
    if (kind < 4) {
      word[random.below(word.size())] = '?';
    } else if (kind < 7) {
      word += kAnyButBlank;
      word += words[random.below(words.size())].substr(0, 3);
    }
    out.push_back(std::move(word));
  }
  return out;
}

namespace {

// Letters common enough that two of them, neighbours, occur too often to be
// a key: those of ranks summing to at most kMostPairRanks here.
constexpr std::string_view kCommonLetters = "etaoins";
constexpr std::size_t kMostPairRanks = 6;

// Ranks are positions in kCommonLetters: "es" sums to 0 + 6 and is common, "on" to 3 + 5 and is
// not.
bool commonPair(char a, char b) {
  const std::size_t ra = kCommonLetters.find(a), rb = kCommonLetters.find(b);
  return ra != std::string_view::npos && rb != std::string_view::npos && ra + rb <= kMostPairRanks;
}

// Two neighbouring letters of a word drawn until one has a common pair.
std::string commonPairOf(const std::vector<std::string>& words, testing::SeededRandom& random) {
  for (;;) {
    const std::string& word = words[random.below(words.size())];
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i + 1 < word.size(); ++i)
      if (commonPair(word[i], word[i + 1])) at.push_back(i);
    if (!at.empty()) return word.substr(at[random.below(at.size())], 2);
  }
}

// "?[x-y]" of five letters around `letter`: too many values for a key
// position.
std::string classAround(char letter) {
  // Clamped to a..v so that five letters always fit in the alphabet: "m" gives k-o, "a" gives a-e
  // and "z" gives v-z.
  const char first = static_cast<char>(std::clamp(letter - 2, int{'a'}, int{'z' - 4}));
  return std::string("?[") + first + '-' + static_cast<char>(first + 4) + ']';
}

}  // namespace

std::vector<std::string> keylessSetPatterns(std::size_t count) {
  const auto& words = setVocabulary();
  testing::SeededRandom random(100);
  std::vector<std::string> out;
  out.reserve(count);
  while (out.size() < count) {
    const std::size_t kind = random.below(4);
    std::string pattern = kind == 1 ? "?" : kind == 2 ? kAnyButBlank : kind == 3 ? "??" : "";
    if (kind == 0 || kind == 3) {
      pattern += commonPairOf(words, random);
    } else if (kind == 1) {
      const std::string& word = words[random.below(words.size())];
      // Stops one short of the last letter, because word[at + 1] is read below.
      const std::size_t at = random.below(word.size() - 1);
      pattern += classAround(word[at]);
      if (random.below(2) == 0) pattern += word[at + 1];
      else pattern += classAround(word[at + 1]);
    } else {
      const std::string& word = words[random.below(words.size())];
      pattern += word.substr(word.size() - 3);
    }
    out.push_back(std::move(pattern));
  }
  return out;
}

std::string setRegex(const std::string& pattern) { return toRegex(widenedItems(pattern, true)); }

std::string lineRegex(const std::string& pattern) {
  std::string out;
  for (std::size_t at = 0; at < pattern.size();) {
    // Tested before the single characters, since its "*" would otherwise reach the throw. So would
    // the "[" of a class, which makes patterns from classAround fail here, while "th?m" becomes
    // "th.m".
    if (pattern.compare(at, std::string::traits_type::length(kAnyButBlank), kAnyButBlank) == 0) {
      out += "[^ ]*";
      at += std::string::traits_type::length(kAnyButBlank);
    } else if (pattern[at] == '?') {
      out += '.';
      ++at;
    } else if (pattern[at] >= 'a' && pattern[at] <= 'z') {
      out += pattern[at++];
    } else {
      throw std::invalid_argument("lineRegex: not a pattern of a set: " + pattern);
    }
  }
  return out;
}

}  // namespace gleaner::bench
