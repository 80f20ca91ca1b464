// MatcherSet's one pass: patterns found by their keys, verified, handed to
// their own engine where verifying costs too much, or run alone, must find
// what their own Matchers find, wherever the keys fall against the chunks
// of starts and the ends of the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <stop_token>
#include <string>
#include <vector>

#include "gleaner/UGleaner.h"
#include "strategy/SetChoice.h"
#include "ErrorOf.h"
#include "SeededRandom.h"
#include "UnionOfMatchers.h"

namespace gleaner {
namespace {

using testing::errorOf;
using testing::SeededRandom;
using testing::unionOfMatchers;

// The sets of these tests are small: their own engines would search them
// one after another at less cost than the pass the tests are for.
class MatcherSetOnePassTest : public ::testing::Test {
  detail::AlwaysOnePass always_;
};

// Every search of the set against the union, on 1, 2 and 7 threads, the
// keys scanned as the set chooses (32 positions at a time, for so few) and
// by the key table.
void expectTheUnion(const std::vector<std::string>& patterns, const std::string& text, MatchOptions options) {
  const std::vector<SetMatch> expected = unionOfMatchers(patterns, text, options);
  std::vector<std::size_t> counts(patterns.size());
  for (const SetMatch& m : expected) ++counts[m.pattern];
  for (const auto& [threads, byKeyTable] : {std::pair{1u, false}, {2u, false}, {7u, false}, {1u, true}, {7u, true}}) {
    SCOPED_TRACE("threads " + std::to_string(threads) + (byKeyTable ? ", by the key table" : ""));
    options.threads = threads;
    const detail::AlwaysOnePass scan(byKeyTable);
    const MatcherSet set(patterns, options);
    EXPECT_EQ(set.count(text), counts);
    EXPECT_EQ(set.findAll(text), expected);
    std::vector<SetMatch> walked;
    for (const SetMatch& m : set.matches(text)) walked.push_back(m);
    EXPECT_EQ(walked, expected);
  }
}

// expectTheUnion over UTF-8 text in each case mode, within lines or not.
struct ModeRow {
  CaseMode mode;
  bool withinLines;
};
void expectTheUnionInUtf8(const std::vector<std::string>& patterns, const std::string& text,
                          std::initializer_list<ModeRow> rows) {
  for (const ModeRow& row : rows) {
    SCOPED_TRACE("case mode " + std::to_string(static_cast<int>(row.mode)) + (row.withinLines ? ", lines" : ""));
    MatchOptions options;
    options.text = TextMode::utf8;
    options.caseMode = row.mode;
    options.withinLines = row.withinLines;
    expectTheUnion(patterns, text, options);
  }
}

// Words of English-like letters, some capitalised, between blanks, commas
// and line ends (LF or CR LF).
std::string wordsText(std::size_t size, std::uint64_t seed) {
  SeededRandom random(seed);
  std::string text;
  while (text.size() < size) {
    for (std::size_t n = 2 + random.below(7); n > 0; --n) {
      char c = "eeeettaaoinshrdlucmqz"[random.below(21)];
      if (random.below(9) == 0) c = static_cast<char>(c - 32);
      text += c;
    }
    const std::size_t mark = random.below(16);
    text += mark == 0 ? "\r\n" : mark == 1 ? "\n" : mark == 2 ? ", " : " ";
  }
  text.resize(size);
  return text;
}

TEST_F(MatcherSetOnePassTest, KeyedVerifiedAndLonePatternsFindTheirMatchersMatches) {
  // Keys of 3 and 2 bytes at offsets 0 to 2, holes, classes, variable steps
  // after the key, prefixes and suffixes of one another, duplicates, and
  // patterns with no key worth scanning for (one letter, a leading "*").
  const std::vector<std::string> patterns = {
      "tea", "te", "ea", "tea", "t?a", "?ea", "??nor", "tea*[!,#32]d", "s*[!,#32]", "e", "?hr", "*[$2]h",
      "?[a,e]n?[d,s]", "Mqz", "qz", "a?????z", "sh*[!,#10]r?", "nor*[a-z]t", "ea*[a-z],", "rd,", "e?",
  };
  // Past a few chunks of starts, so that 2 and 7 threads split the text.
  const std::string text = wordsText(320 << 10, 7);
  const struct {
    CaseMode mode;
    bool withinLines;
  } rows[] = {{CaseMode::exact, false}, {CaseMode::latin1, false}, {CaseMode::ascii, false}, {CaseMode::latin1, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE("case mode " + std::to_string(static_cast<int>(row.mode)) + (row.withinLines ? ", lines" : ""));
    MatchOptions options;
    options.caseMode = row.mode;
    options.withinLines = row.withinLines;
    expectTheUnion(patterns, text, options);
  }
}

TEST_F(MatcherSetOnePassTest, KeysAcrossChunksAndAtTheEndsOfTheText) {
  // Each pattern planted a few bytes either side of every multiple of
  // 16 KiB (the chunks are powers of two of at least that), so that a key
  // falls in one chunk and its start in the one before; and at the very
  // start and end of the text.
  const std::vector<std::string> patterns = {"qzj", "??qzjx", "q?zjx", "qzj*[!,#32]k", "jx"};
  std::string text(5 * (256 << 10) + 11, '.');
  for (std::size_t boundary = 16 << 10; boundary < text.size() - 16; boundary += 16 << 10)
    for (std::size_t back = 1; back <= 8; ++back) {
      const std::size_t at = boundary - back;
      text.replace(at, 4, back % 2 ? "qzjx" : "QzJk");
      if (back == 3) text.replace(at + 6, 2, "kk");
    }
  text.replace(0, 6, "qzjxqz");
  text.replace(text.size() - 6, 6, "jkqzjx");
  for (const CaseMode mode : {CaseMode::exact, CaseMode::latin1}) {
    MatchOptions options;
    options.caseMode = mode;
    expectTheUnion(patterns, text, options);
  }
  // A text shorter than a key's load, and one that ends inside a key.
  for (const std::string shortText : {"q", "qz", "qzj", "xqzjx", "qzj qz"}) {
    SCOPED_TRACE(shortText);
    expectTheUnion(patterns, shortText, {});
  }
}

TEST_F(MatcherSetOnePassTest, APatternWhoseVerificationRunsFarIsHandedToItsOwnEngine) {
  // "qz*[!,#32]x" from each "qz" runs to the next blank: within a stretch
  // of "y" hundreds of KiB long, each candidate would read the rest of the
  // stretch, far past what its verification may spend. Its candidates before the
  // stretch are verified, those in it handed over mid-chunk; the chunks
  // after it begin anew.
  std::string text;
  for (int i = 0; i < 200; ++i) text += "qzyx qz x ";
  std::string stretch(300 << 10, 'y');
  for (std::size_t at = 0; at + 2 < stretch.size(); at += 997) stretch.replace(at, 2, "qz");
  text += stretch + "x";
  for (int i = 0; i < 200; ++i) text += " qzx yqzzx";
  text += std::string(300 << 10, 'z') + "qzyyx";
  const std::vector<std::string> patterns = {"qz*[!,#32]x", "qzy", "yqz*[!,#32]x", "qz*[y]x", "qz*[!,#32]x"};
  for (const CaseMode mode : {CaseMode::exact, CaseMode::latin1}) {
    MatchOptions options;
    options.caseMode = mode;
    expectTheUnion(patterns, text, options);
  }
}

TEST_F(MatcherSetOnePassTest, AListOfMoreMatchesThanItKeepsListsTheRestAgain) {
  // Runs of 16 "a" give some 100 matches of "aaa*[a]" every 17 bytes: the
  // first chunk finds more than a million and is listed again into its
  // place; the next keeps its few.
  std::string text;
  while (text.size() < (180 << 10)) text += "aaaaaaaaaaaaaaaa ";
  text += std::string(300 << 10, '.') + "aab aaa";
  expectTheUnion({"aaa*[a]", "aa?a", "aab"}, text, {});
}

TEST_F(MatcherSetOnePassTest, ManyThreeByteKeysKeepATableOfTheirOwn) {
  // Every pair of some rarer letters, some with a hole after them: keys of
  // 3 bytes (the last any byte), too many to join the table of 4-byte keys
  // once for each fourth byte, beside a few patterns of 4-byte keys.
  const std::string letters = "bcfgjkmpqvwxyz";
  std::vector<std::string> patterns = {"jkmp", "bcfgj", "v?wx", "zq*[!,#32]b"};
  for (const char a : letters)
    for (const char b : letters) patterns.push_back(std::string{a, b} + (a == b ? "?" : ""));
  SeededRandom random(3);
  std::string text(40 << 10, ' ');
  for (char& c : text) c = (letters + "EA ")[random.below(letters.size() + 3)];
  for (const CaseMode mode : {CaseMode::exact, CaseMode::latin1}) {
    MatchOptions options;
    options.caseMode = mode;
    expectTheUnion(patterns, text, options);
  }
}

TEST_F(MatcherSetOnePassTest, AStopAskedForByAReportEndsThePass) {
  // Keyed patterns only, over chunks that the threads may all have begun
  // before the first report: the stop ends the search all the same.
  const std::string text = wordsText(900 << 10, 5);
  using Search = void (*)(const MatcherSet&, const std::string&);
  const Search searches[] = {
      [](const MatcherSet& s, const std::string& t) { (void)s.count(t); },
      [](const MatcherSet& s, const std::string& t) { (void)s.findAll(t); },
      [](const MatcherSet& s, const std::string& t) { s.forEach(t, [](const SetMatch&) {}); },
  };
  for (const unsigned threads : {1u, 2u, 7u})
    for (const Search search : searches) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      std::stop_source source;
      MatchOptions options;
      options.threads = threads;
      options.stop = source.get_token();
      options.progress = [&](std::size_t) { source.request_stop(); };
      const MatcherSet set({"tea", "qz*[!,#32]x", "nor"}, options);
      EXPECT_EQ(errorOf([&] { search(set, text); }), "Matcher: search stopped");
    }
}

TEST_F(MatcherSetOnePassTest, ACursorMergesLongRunsOfLengthsInOrder) {
  // From each "ab", "ab*" matches every length to the end of the text, so
  // that the runs of lengths of many starts and patterns interleave; the
  // cursor keeps each run as one, and hands out the lengths of the runs of
  // one offset by length, then pattern.
  std::string text;
  for (int i = 0; i < 300; ++i) text += i % 7 ? "ab" : "ab c";
  const std::vector<std::string> patterns = {"ab*", "b*", "ab*[!,#32]", "ab*c", "ab*"};
  const std::vector<SetMatch> expected = unionOfMatchers(patterns, text, {});
  for (const unsigned threads : {1u, 2u}) {
    MatchOptions options;
    options.threads = threads;
    const MatcherSet set(patterns, options);
    std::vector<SetMatch> walked;
    for (const SetMatch& m : set.matches(text)) walked.push_back(m);
    EXPECT_EQ(walked, expected);
  }
}

TEST_F(MatcherSetOnePassTest, Utf8TextInEveryCaseMode) {
  // Keys of bytes beyond ASCII, "k" (the Kelvin sign under unicode case),
  // and character steps ("?" is one character), which run alone.
  std::string text;
  const char* words[] = {"stra\xC3\x9F" "e", "STRASSE", "caf\xC3\xA9", "CAF\xC3\x89", "kilo", "\xE2\x84\xAAilo",
                         "\xC3\xA9t\xC3\xA9", "ete", "na\xC3\xAFve"};
  SeededRandom random(11);
  while (text.size() < (100 << 10)) {
    text += words[random.below(9)];
    text += random.below(5) ? " " : "\n";
  }
  const std::vector<std::string> patterns = {"caf\xC3\xA9", "caf?", "kil", "\xC3\xA9t", "t\xC3\xA9", "stra",
                                             "?t?", "ilo", "SSE", "af\xC3\xA9 "};
  expectTheUnionInUtf8(patterns, text,
                       {{CaseMode::exact, false}, {CaseMode::ascii, false}, {CaseMode::latin1, false},
                        {CaseMode::unicode, false}});
}

TEST_F(MatcherSetOnePassTest, PatternsOfCharactersAreKeyedByTheirLeadingBytes) {
  // Keys from the byte steps before a character step ("caf" of "caf?"), or
  // after a few ("ilo" of "??ilo", its start two characters of 1 to 4 bytes,
  // or invalid bytes, back),
  // with the head test deciding none of the character steps (a "?" of two
  // bytes, or none where lines end), their bytes right after an invalid
  // byte, a cut sequence or a character of several bytes, and bytes of a
  // key inside a character ("\xA9zq" ends U+20A9) or a key right after one
  // (the start "?[a,b]" would take is inside the euro sign). Letters that fold to
  // other lengths under Unicode case ("k", "s") leave no key before them.
  // A stretch of "caf" with no blank for 20 KiB hands the patterns whose
  // character walk runs to a blank to their own engines.
  const char* words[] = {"caf\xC3\xA9",    "CAF\xC3\x89",     "cafe",           "caf",          "caf\xC3",
                         "caf\x80",         "\xE2" "caf\xC3\xA9", "\xE2\x84" "caf", "\xC3\xC3\xA9t\xC3\xA9",
                         "\xE2\x84\xAAilo", "stra\xC3\x9F" "e", "STRASSE",        "er\xE2\x82\xACor", "erXor",
                         "\xF0\x9F\x98\x80kilo", "\xE2\x82\xA9zq!", "a\xC3\xA9zq\xC3\xA9", "\xC3\xA9t",  "tra\xCC\x81",
                         "\xE2\x82\xAC\xC3\xA9zq!", "c\xC3\xA9zq!"};
  SeededRandom random(17);
  std::string text;
  // Past a chunk of starts, so that 2 and 7 threads split the text.
  while (text.size() < (280 << 10)) {
    text += words[random.below(std::size(words))];
    text += random.below(6) ? " " : random.below(2) ? "\n" : "\r\n";
  }
  for (std::size_t i = 0; i < 3000; ++i) text += i % 5 ? "caf\xC3\xA9" : "caf\xE2\x84\xAA";
  text += "x caf\xC3\xA9x caf";
  const std::vector<std::string> patterns = {
      "caf?", "caf?[\xC3\xA9]", "\xC3\xA9t?", "er?or", "stra?", "tra?", "kil?", "?ilo", "caf*[!,#32]?x", "af?*[!,#32]x",
      "?[a,b]\xC3\xA9zq?", "caf", "caf?", "??ilo", "?\xC3\xA9zq", "??af", "e?\xC3\xA9zq",
  };
  expectTheUnionInUtf8(patterns, text,
                       {{CaseMode::exact, false}, {CaseMode::ascii, false}, {CaseMode::latin1, true},
                        {CaseMode::unicode, false}, {CaseMode::unicode, true}});
  // A text that ends inside a key, or inside the character after it.
  for (const std::string shortText : {"ca", "caf", "caf\xC3", "\xC3\xA9", "\xC3\xA9t\xE2\x84"}) {
    MatchOptions options;
    options.text = TextMode::utf8;
    expectTheUnion(patterns, shortText, options);
  }
}

TEST_F(MatcherSetOnePassTest, Utf8TextMostlyOfAsciiTakesThePassOfBytesWhereItIsAscii) {
  // Four chunks of 256 KiB (64 KiB for a cursor) of ASCII words, and
  // characters beyond ASCII right at a chunk boundary, where a match of the
  // chunk before ("caf" + "é") reaches them, across one, inside a chunk and
  // at the very end: the chunks all of ASCII, as far as their matches
  // reach, find with bytes what the others find with characters.
  const char* words[] = {"cafe", "CAFE", "kilo", "KILO", "ete", "et", "caf", "cafe\r\n", "\t", "stra"};
  SeededRandom random(23);
  std::string text;
  while (text.size() < (4 << 18)) {
    text += words[random.below(std::size(words))];
    text += random.below(7) ? " " : "\n";
  }
  text.resize(4 << 18);
  const auto plant = [&](std::size_t at, const std::string& bytes) { text.replace(at, bytes.size(), bytes); };
  plant((1 << 18) - 3, "caf\xC3\xA9");          // the character begins the next chunk
  plant((1 << 18) + (1 << 16) - 2, "e\xC3\xA9 ");  // across a cursor's boundary, "e?" before it
  plant((3 << 18) + 40000, "caf\xE2\x84\xAA \xC3\xA9t\xC3\xA9");  // inside a chunk
  plant(text.size() - 6, " caf\xC3\xA9");
  const std::vector<std::string> patterns = {"caf?", "?ilo", "k?lo", "e?e", "?t?", "c?f?", "??ilo", "e?\xC3\xA9",
                                             "caf*[!,#32]", "?[a-f]fe", "caf?[\xC3\xA9]", "caf?[!,e]"};
  expectTheUnionInUtf8(patterns, text,
                       {{CaseMode::exact, false}, {CaseMode::latin1, true}, {CaseMode::unicode, false}});
}

TEST_F(MatcherSetOnePassTest, PatternsTheirStartFiltersDecideAreSearchedTogether) {
  // Fixed numbers of bytes of sets, no key: their starts are the conjunction
  // of their sets' bits at offsets 0 to 63, across words, blocks of 16 KiB
  // and chunks, up to the end of the text, and none ending on the CR of a
  // CR LF within lines.
  const std::string q62(62, '?');
  const std::vector<std::string> dense = {"?",      "??",     "e?", "?[a,e]n", std::string(63, '?'),
                                          std::string(64, '?'), "e" + q62 + "e", "?[!,a-z]", "?\r", "e"};
  const std::string text = wordsText(40 << 10, 29);
  const std::vector<std::string> rare = {"?[q,z]z", "q" + q62 + "z", "?[m-q]?[z,Q]", "z?", "?[!,a-y]?[z]"};
  const std::string longer = wordsText(600 << 10, 31);
  for (const bool withinLines : {false, true}) {
    SCOPED_TRACE(withinLines ? "within lines" : "across lines");
    MatchOptions options;
    options.withinLines = withinLines;
    expectTheUnion(dense, text, options);
    expectTheUnion(rare, longer, options);
  }
  // Texts shorter than the longest match, and than one block's word.
  // Leading fixed bytes of sets before a variable step: the filter passes
  // the starts, the pass verifies them, and hands a pattern whose
  // verification runs long ("q*" takes the rest of the text from each q)
  // to its own engine part way.
  expectTheUnion({"?[0-9]*[0-9]", "a*b", "q*", "?[q,z]*z", "s*[!,#32]", "e*[!,a-z]e"}, wordsText(3 << 10, 41), {});
  const std::vector<std::string> shortTexts = {"e", "ee", "een", "e\r\n", std::string(63, 'e'), std::string(64, 'e')};
  for (const std::string& shortText : shortTexts) {
    SCOPED_TRACE(shortText.size());
    expectTheUnion(dense, shortText, {});
  }
}

TEST_F(MatcherSetOnePassTest, PatternsOfALeadingRunAndATailAreSearchedTogether) {
  // A run of a set, then a fixed tail: each tail pairs with every start of
  // the run before it, across blocks and chunks, where the run reaches past
  // a chunk's last start (the tails lie in the next), and where it goes on
  // past 64 KiB (the pattern's own engine takes that chunk); a tail whose
  // last byte is any byte at the very end of the text.
  // A run from 250 KiB to 330 KiB: a cursor's chunk of 64 KiB ends at
  // 256 KiB, and its run goes on 74 KiB past it; tails in the run before
  // and after that end.
  std::string text = wordsText(400 << 10, 37);
  std::string run(80 << 10, 'a');
  run.replace(2 << 10, 2, "ne");
  run.replace(7 << 10, 2, "ne");
  text.replace(250 << 10, run.size() + 1, run + " ");
  // A run from 120 KiB to 200 KiB whose one tail lies past the 64 KiB from
  // the chunk that ends at 128 KiB.
  text.replace(120 << 10, 80 << 10, std::string((80 << 10) - 2, 'b') + "z ");
  text += " aaan";
  const std::vector<std::string> patterns = {"*[!,#32]e", "*[a-e]n?", "*[!,#32]qz", "*[!,#32]e?", "*[a]ne", "*[b]z",
                                             "*[!, ]n"};
  for (const bool withinLines : {false, true}) {
    SCOPED_TRACE(withinLines ? "within lines" : "across lines");
    MatchOptions options;
    options.withinLines = withinLines;
    expectTheUnion(patterns, text, options);
  }
  for (const std::string shortText : {"n", "an", "aan", " an", "e\r\n"}) {
    SCOPED_TRACE(shortText);
    expectTheUnion(patterns, shortText, {});
  }
}

}  // namespace
}  // namespace gleaner
