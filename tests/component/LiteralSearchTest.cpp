// Where a literal occurs, against a naive scan: literals around the lengths
// where the search changes method (a vector test of every byte up to 64
// bytes, a failure-table pass beyond), plain and self-overlapping, over texts
// that hold every near miss (each byte of the literal changed in turn),
// copies in capitals, overlapping copies and a copy cut off by the end of
// the text. Checked on the literal search itself, through the engines and
// through the public Matcher, in exact and folded case modes. The tests run
// with a timeout: a failure table that points at itself loops for ever.
// Beside them, the start filter that picks the span engine's starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engines/Engine.h"
#include "strategy/EngineTable.h"
#ifndef GLEANER_ENGINES_ONLY
#include "gleaner/Matcher.h"
#endif
#include "scan/LiteralSearch.h"
#include "scan/ScanSet.h"
#include "plan/SearchPlan.h"
#include "EngineMatches.h"
#include "SeededRandom.h"

namespace gleaner {
namespace {

struct Case {
  std::string needle;  // small letters only, so that it is its own pattern
  CaseMode mode;
  std::string text;
};

std::string periodic(const std::string& piece, std::size_t length) {
  std::string out;
  while (out.size() < length) out += piece;
  out.resize(length);
  return out;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(c - 32);
  return s;
}

// Every literal, with a text that tries each way of almost matching it.
std::vector<Case> cases() {
  testing::SeededRandom random(1618);
  const auto letters = [&](std::size_t n, int spread) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + random.below(static_cast<std::size_t>(spread)));
    return s;
  };
  std::vector<Case> all;
  for (std::size_t length : {4, 5, 16, 32, 33, 64, 65, 200}) {
    const std::string needles[] = {letters(length, 26), periodic("a", length), periodic("ab", length),
                                   periodic("aab", length), letters(length, 2)};
    for (const std::string& needle : needles) {
      std::string text = letters(70, 3);
      for (std::size_t i = 0; i < length; ++i) {
        // The literal with byte i changed, then some filler, so that the
        // copies fall at every offset of a vector block.
        std::string miss = needle;
        miss[i] = needle[i] == 'x' ? 'y' : 'x';
        text += miss + letters(1 + random.below(5), 3);
      }
      text += needle + "." + needle + needle + "." + upper(needle) + ".";
      // Capitals in the middle only.
      std::string mixed = needle;
      mixed[length / 2] = static_cast<char>(mixed[length / 2] - 32);
      text += mixed + "." + letters(40, 2) + needle.substr(0, length / 2) + needle + ".";
      // Overlapping copies, one period apart where the literal has one.
      text += needle + needle.substr(length / 2) + "." + periodic(needle.substr(0, 2), 3 * length);
      text += letters(70, 2) + needle.substr(0, length - 1);  // cut off at the end
      for (CaseMode mode : {CaseMode::exact, CaseMode::latin1}) all.push_back({needle, mode, text});
    }
  }
  return all;
}

std::string describe(const Case& c) {
  return std::to_string(c.needle.size()) + " bytes \"" + c.needle.substr(0, 12) + "...\", " +
         (c.mode == CaseMode::exact ? "exact" : "folded");
}

// 0-based offsets where the literal occurs, byte by byte.
std::vector<std::size_t> naive(const Case& c, const std::array<std::uint8_t, 256>& fold) {
  std::vector<std::size_t> at;
  for (std::size_t p = 0; p + c.needle.size() <= c.text.size(); ++p) {
    bool all = true;
    for (std::size_t i = 0; i < c.needle.size() && all; ++i)
      all = fold[static_cast<std::uint8_t>(c.text[p + i])] == static_cast<std::uint8_t>(c.needle[i]);
    if (all) at.push_back(p);
  }
  return at;
}

std::string show(const std::vector<std::size_t>& offsets) {
  std::string out;
  for (std::size_t p : offsets) out += std::to_string(p) + " ";
  return out;
}

TEST(LiteralSearchTest, OccurrencesAreTheNaiveOnesInLinearTime) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(describe(c));
    const auto plan = detail::planPattern(c.needle, c.mode);
    std::vector<TCharSet> accepted(c.needle.size());
    for (std::size_t i = 0; i < c.needle.size(); ++i)
      for (int b = 0; b < 256; ++b)
        if (plan->fold[static_cast<std::size_t>(b)] == static_cast<std::uint8_t>(c.needle[i]))
          accepted[i].add(static_cast<std::uint8_t>(b));
    const detail::Literal literal(c.needle, accepted, plan->fold);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.text.data());
    const std::size_t length = c.text.size();
    std::vector<std::uint64_t> bits((length + 64) / 64, ~std::uint64_t{0});
    literal.occurrences(bytes, length, bits.data());
    std::vector<std::size_t> found;
    for (std::size_t p = 0; p <= length; ++p)
      if (bits[p / 64] >> (p % 64) & 1) found.push_back(p);
    const auto expected = naive(c, plan->fold);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(show(found), show(expected));
    // The candidates: never past an occurrence, and each one exactly where
    // the whole literal is tested.
    std::size_t next = 0;
    for (std::size_t p : expected) {
      const std::size_t candidate = literal.nextCandidate(bytes, length, next);
      EXPECT_LE(candidate, p) << "from " << next;
      if (c.needle.size() <= 64) {
        EXPECT_EQ(candidate, p) << "from " << next;
      }
      next = p + 1;
    }
  }
}

// A long literal whose tested bytes (its rarest, the b's) pass all along a
// run of b's: the search checks candidates chunk by chunk, then hands over to
// the failure-table pass in the chunk where the run begins. Copies lie on
// either side of the hand-over and across chunk ends (chunks of 65,536 starts).
TEST(LiteralSearchTest, LongLiteralOccurrencesSurviveTheHandOverToTheFailureTable) {
  testing::SeededRandom random(2718);
  Case c{periodic("b", 100) + periodic("a", 63), CaseMode::exact, std::string(300000, 'b')};
  for (std::size_t p = 0; p < 150000; ++p) c.text[p] = "abc"[random.below(3)];
  for (std::size_t at : {65536 - 50, 65536 + 200, 131071, 140000, 196607, 200000, 300000 - 163})
    c.text.replace(at, c.needle.size(), c.needle);
  const auto plan = detail::planPattern(c.needle, c.mode);
  std::vector<TCharSet> accepted(c.needle.size());
  for (std::size_t i = 0; i < c.needle.size(); ++i) accepted[i].add(static_cast<std::uint8_t>(c.needle[i]));
  const detail::Literal literal(c.needle, accepted, plan->fold);
  std::vector<std::uint64_t> bits((c.text.size() + 64) / 64, ~std::uint64_t{0});
  literal.occurrences(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size(), bits.data());
  std::vector<std::size_t> found;
  for (std::size_t p = 0; p <= c.text.size(); ++p)
    if (bits[p / 64] >> (p % 64) & 1) found.push_back(p);
  EXPECT_EQ(show(found), show(naive(c, plan->fold)));
  EXPECT_EQ(found.size(), 7u);
}

TEST(LiteralSearchTest, EnginesAndMatcherFindEveryOccurrenceInLinearTime) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(describe(c));
    const auto plan = detail::planPattern(c.needle, c.mode);
    std::vector<TMatchPos> expected;
    for (std::size_t p : naive(c, plan->fold))
      expected.push_back({static_cast<std::int32_t>(p + 1), static_cast<std::int32_t>(c.needle.size())});
    const auto same = [](const std::vector<TMatchPos>& a, const std::vector<TMatchPos>& b) {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].position != b[i].position || a[i].length != b[i].length) return false;
      return true;
    };
    for (bool span : {false, true}) {
      bool wellFormed = true;
      const auto engine = span ? detail::makeEngine(plan, detail::EngineKind::span) : detail::makeEngine(plan);
      EXPECT_TRUE(same(testing::engineMatches(*engine, c.text, wellFormed), expected))
          << (span ? "span" : "default") << " engine";
    }
#ifndef GLEANER_ENGINES_ONLY
    MatchOptions options;
    options.caseMode = c.mode;
    std::vector<TMatchPos> listed;
    for (const Match& m : Matcher(c.needle, options).findAll(c.text))
      listed.push_back({static_cast<std::int32_t>(m.offset + 1), static_cast<std::int32_t>(m.length)});
    EXPECT_TRUE(same(listed, expected)) << "Matcher";
#endif
  }
}

}  // namespace
}  // namespace gleaner

namespace gleaner {
namespace {

// The start filter asked in a series, as the span engine asks it (from just
// past the last start, or further on), lists the starts that a plain call
// from each position finds: a block kept from the call before never hands
// out a start before `from`, nor hides one after it.
TEST(StartFilterTest, ASeriesOfCallsListsWhatSingleCallsList) {
  testing::SeededRandom random(31);
  std::string chars(3000, 'a');
  for (char& c : chars) c = "abcab"[random.below(5)];
  const auto* text = reinterpret_cast<const std::uint8_t*>(chars.data());
  TCharSet a, b, ab;
  a.add('a');
  b.add('b');
  ab.add('a');
  ab.add('b');
  const detail::ScanSet setA(a), setB(b), setAb(ab);
  struct Filter {
    const char* name;
    std::vector<std::pair<std::size_t, const detail::ScanSet*>> tests;
  };
  const Filter filters[] = {
      {"one byte", {{0, &setA}}},
      {"two bytes", {{0, &setA}, {1, &setB}}},
      {"three bytes apart", {{0, &setB}, {2, &setA}, {7, &setB}}},
      {"a set and a byte", {{0, &setAb}, {3, &setB}}},
  };
  const std::size_t to = chars.size() - 8;
  for (const Filter& f : filters) {
    detail::StartFilter filter;
    for (const auto& [offset, set] : f.tests) filter.add(offset, set);
    for (std::size_t jump : {std::size_t{1}, std::size_t{3}, std::size_t{70}}) {
      SCOPED_TRACE(std::string(f.name) + ", jumps of " + std::to_string(jump));
      detail::StartFilter::Seen seen;
      for (std::size_t from = 0; from < to;) {
        const std::size_t plain = filter.next(text, from, to);
        ASSERT_EQ(filter.next(text, from, to, seen), plain) << "from " << from;
        if (plain >= to) break;
        from = plain + jump;
      }
    }
  }
}

// One byte is looked for in a first stretch by the vector scan, beyond it
// by memchr: a byte on either side of the hand-over, or past `to`, is found
// where it is, or not at all.
TEST(ScanSetTest, FirstMemberIsFoundOnEitherSideOfTheHandOverToMemchr) {
  TCharSet z, yz;
  z.add('z');
  yz.add('y');
  yz.add('z');
  const detail::ScanSet single(z), pair(yz);
  const std::size_t places[] = {0, 31, 32, 511, 512, 513, 1023, 1024, 3000, 4095};
  for (std::size_t from : {std::size_t{0}, std::size_t{5}}) {
    for (std::size_t place : places) {
      std::string chars(4096, 'a');
      chars[from + place < chars.size() ? from + place : chars.size() - 1] = 'z';
      chars.push_back('z');  // past `to`: never found
      const auto* text = reinterpret_cast<const std::uint8_t*>(chars.data());
      const std::size_t to = chars.size() - 1;
      const std::size_t at = std::min(from + place, to - 1);
      SCOPED_TRACE("from " + std::to_string(from) + ", z at " + std::to_string(at));
      EXPECT_EQ(detail::findFirstIn(single, text, from, to), at);
      EXPECT_EQ(detail::findFirstIn(pair, text, from, to), at);
      EXPECT_EQ(detail::findFirstIn(single, text, at + 1, to), to);
    }
  }
}

// The sets with a way of their own (one byte, the bytes of 128 and above)
// and the nibble tables, each byte by byte over random bytes.
TEST(ScanSetTest, MembershipBitsAreEachBytesMembership) {
  TCharSet one, top, nearlyTop, some;
  one.add(0xE2);
  top.addRange(0x80, 0xFF);
  nearlyTop.addRange(0x81, 0xFF);
  nearlyTop.add(0x7F);
  some.addRange('a', 'f');
  some.addRange(0xC2, 0xDF);
  testing::SeededRandom random(64);
  std::vector<std::uint8_t> text(1000);
  for (std::uint8_t& b : text) b = static_cast<std::uint8_t>(random.below(256));
  for (const TCharSet& set : {one, top, nearlyTop, some}) {
    const detail::ScanSet scan(set);
    std::vector<std::uint64_t> bits((text.size() + 63) / 64);
    detail::membershipBits(scan, text.data(), text.size(), bits.data());
    for (std::size_t p = 0; p < text.size(); ++p)
      ASSERT_EQ((bits[p / 64] >> (p % 64)) & 1, set.contains(text[p]) ? 1u : 0u) << "byte " << p;
  }
}

// Sets of every kind a scan tests apart (one byte, a letter in both cases,
// the bytes from 128, those below, nibble tables), over random bytes: the
// bits of several sets in one pass, and the first test a start misses, for
// 1 to 6 tests (each count of its own up to 4), marked or not.
TEST(ScanSetTest, BitsOfSeveralSetsAreEachStartsTests) {
  std::vector<TCharSet> sets(5);
  sets[0].add('e');
  sets[1].add('t');
  sets[1].add('T');
  sets[2].addRange(0x80, 0xFF);
  sets[3].addRange(0x00, 0x7F);
  sets[4].addRange('a', 'f');
  sets[4].addRange(0xC2, 0xDF);
  std::vector<detail::ScanSet> scans(sets.begin(), sets.end());
  testing::SeededRandom random(65);
  // Bytes the sets take often enough that starts pass several tests.
  const std::vector<std::uint8_t> alphabet = {'e', 't', 'T', 0x80, 0xC3, 'a', 'x', 0x00, 0xFF, 'E'};
  std::vector<std::uint8_t> text(1200);
  for (std::uint8_t& b : text) b = alphabet[random.below(alphabet.size())];
  const auto bit = [](const std::vector<std::uint64_t>& bits, std::size_t p) { return (bits[p / 64] >> (p % 64)) & 1; };

  std::vector<std::vector<std::uint64_t>> each(scans.size(), std::vector<std::uint64_t>((text.size() + 63) / 64));
  std::vector<const detail::ScanSet*> all;
  std::vector<std::uint64_t*> outs;
  for (std::size_t s = 0; s < scans.size(); ++s) {
    all.push_back(&scans[s]);
    outs.push_back(each[s].data());
  }
  for (std::size_t count = 1; count <= scans.size(); ++count) {
    detail::membershipBitsOfEach(all.data(), count, text.data(), text.size(), outs.data());
    for (std::size_t s = 0; s < count; ++s)
      for (std::size_t p = 0; p < text.size(); ++p)
        ASSERT_EQ(bit(each[s], p), sets[s].contains(text[p]) ? 1u : 0u) << "set " << s << " byte " << p;
  }

  for (int round = 0; round < 60; ++round) {
    const std::size_t tests = 1 + round % 6;
    std::vector<const detail::ScanSet*> chosen;
    bool marked[6];
    for (std::size_t t = 0; t < tests; ++t) {
      chosen.push_back(&scans[random.below(scans.size())]);
      marked[t] = random.below(2) == 0;
    }
    const std::size_t starts = text.size() - tests + 1 - random.below(100);
    std::vector<std::uint64_t> pass((starts + 63) / 64), missed((starts + 63) / 64);
    detail::firstMissBits(chosen.data(), marked, tests, text.data(), starts, pass.data(), missed.data());
    for (std::size_t p = 0; p < starts; ++p) {
      std::size_t t = 0;
      while (t < tests && chosen[t]->contains(text[p + t])) ++t;
      ASSERT_EQ(bit(pass, p), t == tests ? 1u : 0u) << tests << " tests, round " << round << ", start " << p;
      ASSERT_EQ(bit(missed, p), t < tests && marked[t] ? 1u : 0u) << tests << " tests, round " << round << ", start " << p;
    }
    if (starts % 64 != 0) {
      EXPECT_EQ(pass.back() >> (starts % 64), 0u);
      EXPECT_EQ(missed.back() >> (starts % 64), 0u);
    }
  }
}

}  // namespace
}  // namespace gleaner
