#include "sets/OnePass.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "compile/Utf8.h"
#include "sets/AsciiPlan.h"
#include "strategy/SetChoice.h"

namespace gleaner::detail {

namespace {

// The bytes [at, at + n) of the text, zeros past its end.
template <class Word>
Word loadAt(const std::uint8_t* text, std::size_t size, std::size_t at) noexcept {
  Word word = 0;
  if (at + sizeof(Word) <= size) {
    std::memcpy(&word, text + at, sizeof(Word));
  } else if (at < size) {
    std::memcpy(&word, text + at, size - at);
  }
  return word;
}

// Drops the length of `last` where it ends on the CR of a CR LF (no step
// of a line-bound plan takes a LF, so no other length can).
bool keepsLineEnds(const std::uint8_t* text, std::size_t size, std::size_t offset, std::size_t first,
                   std::size_t& last) {
  const std::size_t end = offset + last;
  if (text[end - 1] == '\r' && end < size && text[end] == '\n') --last;
  return last >= first;
}

// Hands the span engine's verification of one pattern to the sink.
class VerifyReceiver final : public MatchReceiver {
 public:
  VerifyReceiver(SetSink& sink, std::size_t pattern, const std::uint8_t* text, std::size_t size, bool withinLines,
                 WorkWatch& watch)
      : sink_(sink), pattern_(pattern), text_(text), size_(size), withinLines_(withinLines), watch_(watch) {}
  bool onMatches(std::size_t offset, std::size_t first, std::size_t last) override {
    if (withinLines_ && !keepsLineEnds(text_, size_, offset, first, last)) return true;
    sink_.onMatches(pattern_, offset, first, last);
    return true;
  }
  void checkpoint() override { watch_.checkpoint(); }

 private:
  SetSink& sink_;
  std::size_t pattern_;
  const std::uint8_t* text_;
  std::size_t size_;
  bool withinLines_;
  WorkWatch& watch_;
};

// Hands a pattern's own engine's matches to the sink, but for the lengths of
// the start it was given up at that its verification reported already.
class HandedReceiver final : public MatchReceiver {
 public:
  HandedReceiver(SetSink& sink, std::size_t pattern, std::size_t start, std::size_t reported, WorkWatch& watch)
      : sink_(sink), pattern_(pattern), start_(start), reported_(reported), watch_(watch) {}
  bool onMatches(std::size_t offset, std::size_t first, std::size_t last) override {
    if (offset == start_) first = std::max(first, reported_ + 1);
    if (first <= last) sink_.onMatches(pattern_, offset, first, last);
    return true;
  }
  void checkpoint() override { watch_.checkpoint(); }

 private:
  SetSink& sink_;
  std::size_t pattern_;
  std::size_t start_;
  std::size_t reported_;
  WorkWatch& watch_;
};

}  // namespace

OnePass::OnePass(const std::vector<std::shared_ptr<const SearchPlan>>& plans, std::vector<SetKey> keys, CaseMode mode,
                 bool withinLines, bool overAscii)
    : keys_(std::move(keys)),
      table_(keys_, setFoldBit(mode)),
      teddy_(keys_, setFoldBit(mode)),
      withinLines_(withinLines),
      limit_(setVerifyLimit()),
      share_(EngineTuning{}.spanShare) {
  const std::uint8_t fold = setFoldBit(mode);
  byTeddy_ = !teddy_.empty() && !AlwaysOnePass::byKeyTable();
  fold32_ = 0x01010101u * fold;
  fold64_ = 0x0101010101010101ull * fold;
  walks_.resize(plans.size());
  spans_.resize(plans.size());
  for (std::size_t i = 0; i < plans.size(); ++i) {
    // The filter group, which verifies some of its patterns here, runs in
    // the pass over every text, not in its pass over ASCII.
    const bool verified =
        overAscii && keys_[i].kind == SetKey::Kind::filtered && FilterGroup::needsVerifying(*plans[i]);
    if (!keyed(i) && !verified) continue;
    anyKeyed_ = true;
    if (keys_[i].decided) continue;
    walks_[i] = HeadRunTail::of(*plans[i]);
    if (!walks_[i]) spans_[i] = std::make_unique<SpanEngine>(plans[i]);
  }
  if (!overAscii) return;  // the pass over ASCII of another: the group runs there
  makeAsciiPass(plans, mode);
  std::vector<std::size_t> filtered;
  for (std::size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i].kind == SetKey::Kind::filtered) filtered.push_back(i);
  if (!filtered.empty()) {
    group_ = std::make_unique<FilterGroup>(plans, filtered, withinLines_);
    anyKeyed_ = true;
  }
}

void OnePass::makeAsciiPass(const std::vector<std::shared_ptr<const SearchPlan>>& plans, CaseMode mode) {
  std::vector<std::shared_ptr<const SearchPlan>> overAscii = plans;
  std::vector<SetKey> keys = keys_;
  const std::uint8_t fold = setFoldBit(mode);
  bool any = false;
  for (std::size_t i = 0; i < plans.size(); ++i) {
    if (!keyed(i)) continue;
    std::shared_ptr<const SearchPlan> ascii = asciiPlanOf(*plans[i]);
    if (!ascii) continue;
    SetKey key = keyFor(*ascii, fold);
    // A pattern whose ASCII form has no key keeps its own; one that matches
    // no ASCII text has none there.
    if (key.kind == SetKey::Kind::keyless) continue;
    any = true;
    asciiReach_ = std::max(asciiReach_, static_cast<std::size_t>(plans[i]->maxLength));
    overAscii[i] = std::move(ascii);
    keys[i] = std::move(key);
  }
  if (any) ascii_.reset(new OnePass(overAscii, std::move(keys), mode, withinLines_, false));
}

// One run over a range of starts.
class OnePass::Run final : public StartVerifier {
 public:
  Run(const OnePass& pass, std::string_view text, StartRange starts, SetSink& sink, const SetHandover& handover,
      Scratch& scratch)
      : pass_(pass),
        text_(reinterpret_cast<const std::uint8_t*>(text.data())),
        view_(text),
        size_(text.size()),
        begin_(starts.begin),
        end_(std::min(starts.end, text.size())),
        sink_(sink),
        handover_(handover),
        scratch_(scratch) {}

  // The scan of the range; the patterns given up go into scratch.given.
  void all() {
    if (begin_ >= end_) return;
    const std::size_t to = std::min(size_, end_ + pass_.table_.reach() + 1);
    if (pass_.byTeddy_) {
      scanTeddy(begin_, to);
      return;
    }
    const KeyTable& table = pass_.table_;
    if (!table.four().empty() && !table.three().empty()) scan<true, true>(begin_, to);
    else if (!table.four().empty()) scan<true, false>(begin_, to);
    else if (!table.three().empty()) scan<false, true>(begin_, to);
  }

 private:
  template <bool kFour, bool kThree>
  void scan(std::size_t from, std::size_t to) {
    const KeyTable::Shape& four = pass_.table_.four();
    const KeyTable::Shape& three = pass_.table_.three();
    // The tables in locals: the compiler cannot tell that the sink leaves them be.
    const std::uint64_t* const bits4 = four.bits.data();
    const std::uint64_t* const bits3 = three.bits.data();
    const unsigned shift4 = 32 - four.log;
    const unsigned shift3 = 32 - three.log;
    const std::uint32_t fold = pass_.fold32_;
    const std::uint8_t* const text = text_;
    const auto at = [&](std::size_t p, std::uint32_t v) {
      v |= fold;
      if constexpr (kFour) {
        const std::uint32_t h = (v * 0x9E3779B1u) >> shift4;
        if ((bits4[h >> 6] >> (h & 63)) & 1) bucket(four, h >> 6, p);
      }
      if constexpr (kThree) {
        const std::uint32_t h = ((v & 0xFFFFFF) * 0x9E3779B1u) >> shift3;
        if ((bits3[h >> 6] >> (h & 63)) & 1) bucket(three, h >> 6, p);
      }
    };
    // Four bytes are read at each position: the last three read with care.
    const std::size_t fast = size_ >= 4 ? std::max(from, std::min(to, size_ - 3)) : from;
    std::size_t p = from;
    for (; p < fast; ++p) {
      std::uint32_t v;
      std::memcpy(&v, text + p, 4);
      at(p, v);
    }
    for (; p < to; ++p) at(p, loadAt<std::uint32_t>(text_, size_, p));
  }

  void scanTeddy(std::size_t from, std::size_t to) {
    constexpr std::size_t kRoom = 512;
    std::size_t positions[kRoom];
    std::uint8_t buckets[kRoom];
    const TeddyFilter& teddy = pass_.teddy_;
    for (std::size_t p = from; p < to;) {
      std::size_t found = 0;
      p = teddy.candidates(text_, size_, p, to, positions, buckets, kRoom, found);
      for (std::size_t c = 0; c < found; ++c) {
        const std::size_t at = positions[c];
        const std::uint64_t bytes = loadAt<std::uint64_t>(text_, size_, at) | pass_.fold64_;
        for (unsigned mask = buckets[c]; mask != 0; mask &= mask - 1)
          for (const KeyTable::Entry& entry : teddy.bucket(static_cast<std::size_t>(std::countr_zero(mask))))
            if ((bytes & entry.mask) == entry.value) candidate(entry.pattern, at);
      }
    }
  }

  void bucket(const KeyTable::Shape& shape, std::uint32_t word, std::size_t p) {
    const std::uint64_t bytes = loadAt<std::uint64_t>(text_, size_, p) | pass_.fold64_;
    for (std::uint32_t e = shape.first[word], end = shape.first[word + 1]; e < end; ++e) {
      const KeyTable::Entry& entry = shape.entries[e];
      if ((bytes & entry.mask) == entry.value) candidate(entry.pattern, p);
    }
  }

  void candidate(std::size_t pattern, std::size_t p) {
    const SetKey& key = pass_.keys_[pattern];
    if (p < key.offset) return;
    std::size_t start = p - key.offset;
    if (key.charactersBefore > 0 && !startBeforeCharacters(key, p, start)) return;
    if (start < begin_ || start >= end_ || key.length > size_ - start) return;
    if (((loadAt<std::uint64_t>(text_, size_, start) | pass_.fold64_) & key.headMask[0]) != key.headValue[0] ||
        ((loadAt<std::uint64_t>(text_, size_, start + 8) | pass_.fold64_) & key.headMask[1]) != key.headValue[1])
      return;
    // A key inside a character (its start on a continuation byte) is no
    // match start of a pattern of characters.
    if (key.characters && !isBoundary(text_, size_, start)) return;
    if (key.decided) {
      for (const SetKey::ClassCheck& check : key.classChecks)
        if (!check.accepted.contains(text_[start + check.offset])) return;
      std::size_t last = key.length;
      if (pass_.withinLines_ && !keepsLineEnds(text_, size_, start, key.length, last)) return;
      sink_.onMatches(pattern, start, key.length, key.length);
      return;
    }
    verify(pattern, start);
  }

 public:
  // Verifies a start of the range: by the walk of the pattern's run, else
  // by its span engine, within its limit, past which the pattern is given up.
  void verify(std::size_t pattern, std::size_t start) override {
    Scratch::Pattern& state = scratch_.patterns[pattern];
    if (state.stamp != scratch_.stamp) state = {scratch_.stamp, false, pass_.limit_.left, begin_};
    if (state.gaveUp) return;
    SpanEngine::WorkLimit limit = pass_.limit_;
    limit.left = state.left + pass_.share_ * static_cast<double>(start - state.last);
    state.last = start;
    if (const HeadRunTail* walk = pass_.walks_[pattern].get()) {
      const bool done = walk->at(text_, size_, start, limit.left, [&](std::size_t first, std::size_t last) {
        if (!pass_.withinLines_ || keepsLineEnds(text_, size_, start, first, last))
          sink_.onMatches(pattern, start, first, last);
      });
      state.left = limit.left;
      if (!done) {
        state.gaveUp = true;
        scratch_.given.push_back({pattern, start, 0});
      }
      return;
    }
    VerifyReceiver receiver(sink_, pattern, text_, size_, pass_.withinLines_, handover_.watch());
    const std::optional<std::size_t> next =
        pass_.spans_[pattern]->searchWithin(view_, receiver, StartRange{start, start + 1}, scratch_.span, limit);
    state.left = limit.left;
    if (next && *next == start) {
      state.gaveUp = true;
      scratch_.given.push_back({pattern, start, limit.reportedLength});
    }
  }

 private:

  // Of a key past fixed characters, the one start it gives: that many
  // characters back from the byte steps it lies in (which begin one), and
  // the leading byte steps back from there. False where there is none.
  bool startBeforeCharacters(const SetKey& key, std::size_t p, std::size_t& start) const {
    std::size_t q = p - (key.offset - key.bytesBefore - key.charactersBefore);
    if (!isBoundary(text_, size_, q)) return false;
    for (std::uint32_t n = 0; n < key.charactersBefore; ++n) {
      if (q == 0) return false;
      // The character before a boundary begins at the boundary before it.
      do --q;
      while (q > 0 && !isBoundary(text_, size_, q));
    }
    if (q < key.bytesBefore) return false;
    start = q - key.bytesBefore;
    return true;
  }

  const OnePass& pass_;
  const std::uint8_t* text_;
  std::string_view view_;
  std::size_t size_;
  std::size_t begin_;
  std::size_t end_;
  SetSink& sink_;
  const SetHandover& handover_;
  Scratch& scratch_;
};

void OnePass::run(std::string_view text, StartRange starts, SetSink& sink, const SetHandover& handover,
                  Scratch& scratch) const {
  if (!anyKeyed_) return;
  const std::size_t begin = starts.begin, end = std::min(starts.end, text.size());
  if (begin >= end) return;
  // One run of the range, though it may be searched in stretches: a pattern
  // given up in one is skipped in the rest, and handed over to the end.
  if (scratch.patterns.size() < keys_.size()) scratch.patterns.resize(keys_.size());
  if (++scratch.stamp == 0) {
    for (Scratch::Pattern& p : scratch.patterns) p.stamp = 0;
    scratch.stamp = 1;
  }
  scratch.given.clear();
  if (!ascii_) {
    Run(*this, text, {begin, end}, sink, handover, scratch).all();
  } else {
    forEachStretch(text, {begin, end}, [&](StartRange stretch, bool ascii) {
      Run(ascii ? *ascii_ : *this, text, stretch, sink, handover, scratch).all();
    });
  }
  std::vector<std::size_t>& handed = scratch.handed;
  handed.clear();
  if (group_) {
    Run verifier(*this, text, {begin, end}, sink, handover, scratch);
    group_->run(text, {begin, end}, sink, verifier, handed);
  }
  for (const Scratch::Given& given : scratch.given) {
    HandedReceiver receiver(sink, given.pattern, given.start, given.reported, handover.watch());
    handover.prepared(given.pattern).run(receiver, StartRange{given.start, end});
  }
  for (const std::size_t pattern : handed) {
    HandedReceiver receiver(sink, pattern, begin, 0, handover.watch());
    handover.prepared(pattern).run(receiver, StartRange{begin, end});
  }
}

template <class Visit>
void OnePass::forEachStretch(std::string_view text, StartRange starts, Visit&& visit) const {
  // A start takes the pass over ASCII where the asciiReach_ bytes from it
  // (those in the text) are all ASCII, told a block of 64 at a time: a block
  // with a byte beyond ASCII holds no such start, nor do the asciiReach_ - 1
  // before it. Stretches of ASCII starts shorter than kLeastAsciiStretch go
  // with the others, so that scattered characters beyond ASCII do not cut
  // the range into many short runs.
  constexpr std::size_t kBlock = 64;
  const std::size_t reach = std::max<std::size_t>(asciiReach_, 1);
  const std::size_t limit = std::min(text.size(), starts.end + reach - 1);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t pos = starts.begin;  // the first start not yet visited
  const auto clean = [&](std::size_t from, std::size_t to, std::size_t beyondEnd) {
    // The ASCII starts of the clean bytes [from, to), to the text's end
    // where they reach it (beyondEnd), and the others before them.
    const std::size_t first = std::max(from, pos);
    const std::size_t last = beyondEnd ? starts.end : std::min(starts.end, to + 1 >= reach ? to + 1 - reach : 0);
    if (last <= first || last - first < kLeastAsciiStretch) return;
    if (first > pos) visit(StartRange{pos, first}, false);
    visit(StartRange{first, last}, true);
    pos = last;
  };
  std::size_t run = starts.begin & ~(kBlock - 1);  // where the blocks of ASCII began
  for (std::size_t at = run; at < limit && pos < starts.end; at += kBlock) {
    const std::size_t to = std::min(limit, at + kBlock);
    std::uint64_t high = 0;
    if (to - at == kBlock) {
      std::uint64_t w[kBlock / 8];
      std::memcpy(w, bytes + at, kBlock);
      for (const std::uint64_t word : w) high |= word;
    } else {
      for (std::size_t i = at; i < to; ++i) high |= bytes[i];
    }
    if ((high & 0x8080808080808080ull) == 0) continue;
    clean(run, at, false);
    run = to;
  }
  // The last blocks of ASCII reach as far as any start needs.
  if (pos < starts.end) clean(run, limit, true);
  if (pos < starts.end) visit(StartRange{pos, starts.end}, false);
}

}  // namespace gleaner::detail
