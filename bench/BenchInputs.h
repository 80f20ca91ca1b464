// Deterministic benchmark texts: the same bytes on every machine and run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "SeededRandom.h"

namespace gleaner::bench {

// An HTML page of `size` bytes with CR LF line breaks, meta tags written in
// both cases among the other tags, some of them spanning a line break.
std::string htmlPage(std::size_t size);

// An HTML page of `size` bytes in which one tag in `every` is a meta tag.
std::string sparseHtmlPage(std::size_t size, std::size_t every);

// The HTML pages the system's packages install under /usr/share/doc, read
// in the order of their sorted paths and repeated or cut to `size` bytes;
// empty where there are none.
std::string installedHtmlPages(std::size_t size);

// `size` bytes of lowercase words separated by single blanks.
std::string lowercaseWords(std::size_t size);

// Pages of some 8 KiB one after the other, `size` bytes in all: each head
// holds five meta tags (one over a line break, one in capitals), each body
// the near misses "metadata", "<metal>" and "<b>meta</b>" every KiB.
std::string pagesWithHeads(std::size_t size);

// A lowercase letter drawn with its frequency in English.
char englishLetter(testing::SeededRandom& random);

// `size` bytes of made-up lowercase words whose letters follow their
// frequencies in English, separated by single blanks.
std::string englishWords(std::size_t size);

// A log of `size` bytes: lines of a timestamp, a level and some words; about
// one line in 500 holds "error" and one in 700 "timeout". Successive calls of
// next() go on with the same log, in whole lines.
class LogText {
 public:
  std::string next(std::size_t bytes);

 private:
  testing::SeededRandom random_{4};
  std::size_t second_ = 0;
};
std::string logText(std::size_t size);

// Random "a".."d" with "ee" planted every few bytes, except in the first,
// the two middle and the last sixteenths of the text: where a look at a few
// samples would see no "ee" at all.
std::string literalAwayFromSamples(std::size_t size);

// Random "a" and "b", from its own seed.
std::string randomAB(std::size_t size, std::uint64_t seed);
// Random letters of the first `letters` of a-z, seeded.
std::string randomLetters(std::size_t size, unsigned letters, std::uint64_t seed);

// `size` bytes of which about 95 % are "a" and the rest "b".
std::string mostlyA(std::size_t size);

// `size` bytes of which about 90 % are "a" and the rest "b".
std::string ninetyPercentA(std::size_t size);

// "a" followed by "bc" repeated up to `size` bytes.
std::string aThenBc(std::size_t size);

// Short lines of lowercase words, 4 to 20 bytes each with their LF.
std::string shortLines(std::size_t size);

// `size` times "a" with one "b" in the middle.
std::string runOfAWithOneB(std::size_t size);

}  // namespace gleaner::bench
