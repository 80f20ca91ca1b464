// The group count. Positions: a fixed step of k bytes is k positions that
// take one byte each, a variable step one position that takes any number;
// a state is the set of positions a start has reached (bit j: before
// position j, bit L: a match ends here). On several threads each piece of
// the text counts its own starts to its end and notes its groups now and
// then; the groups that come in from the pieces before walk the piece until
// they meet a noted group in their state, whose rest they share.
#include "engines/GroupCounter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include "plan/ScanSet.h"

namespace gleaner::detail {

namespace {

constexpr std::size_t kMaxPositions = 1024;
constexpr std::size_t kWatchBytes = std::size_t{1} << 20;
constexpr std::int32_t kDead = 0;
constexpr std::int32_t kInitial = 1;
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Thrown when the automaton or the work passes its bound; the count says nothing.
struct GiveUp {};

std::size_t addSaturated(std::size_t a, std::size_t b) noexcept {
  std::size_t sum;
  return __builtin_add_overflow(a, b, &sum) ? kNone : sum;
}

std::size_t mulSaturated(std::size_t a, std::size_t b) noexcept {
  std::size_t product;
  return __builtin_mul_overflow(a, b, &product) ? kNone : product;
}

}  // namespace

struct GroupCounter::Shape {
  CountTuning tuning;
  std::size_t positions = 0;  // L
  std::size_t words = 0;      // of a state's set: bits 0..L
  unsigned classes = 0;       // bytes that every position treats alike form a class
  std::array<std::uint8_t, 256> classOf{};
  std::vector<std::uint64_t> fixed;     // per class: the one-byte positions that take it
  std::vector<std::uint64_t> looping;   // per class: the variable positions that take it
  std::vector<std::uint64_t> variable;  // the variable positions
  std::vector<std::uint64_t> initial;
  ScanSet firstBytes{TCharSet{}};  // the bytes a match can begin with
  bool withinLines = false;

  // Adds, for every variable position in `set`, the one after it: a
  // variable step may take no byte.
  void close(std::uint64_t* set) const noexcept {
    for (bool grew = true; grew;) {
      grew = false;
      std::uint64_t carry = 0;
      for (std::size_t w = 0; w < words; ++w) {
        const std::uint64_t skip = set[w] & variable[w];
        const std::uint64_t added = (skip << 1) | carry;
        carry = skip >> 63;
        if (added & ~set[w]) {
          set[w] |= added;
          grew = true;
        }
      }
    }
  }

  // The set after one byte of class `c` from `from`.
  void advance(const std::uint64_t* from, unsigned c, std::uint64_t* to) const noexcept {
    const std::uint64_t* fix = &fixed[c * words];
    const std::uint64_t* loop = &looping[c * words];
    std::uint64_t carry = 0;
    for (std::size_t w = 0; w < words; ++w) {
      const std::uint64_t moved = from[w] & fix[w];
      to[w] = (moved << 1) | carry | (from[w] & loop[w]);
      carry = moved >> 63;
    }
    close(to);
  }

  bool accepts(const std::uint64_t* set) const noexcept {
    return (set[positions / 64] >> (positions % 64)) & 1;
  }
};

// The states one thread has made so far, with their transitions as far as
// the text asked for them. State 0 is the empty set, state 1 the start's.
class GroupCounter::Automaton {
 public:
  explicit Automaton(const Shape& shape) : shape_(shape), scratch_(shape.words) {
    std::fill(scratch_.begin(), scratch_.end(), 0);
    intern(scratch_.data());
    intern(shape.initial.data());
  }

  std::int32_t step(std::int32_t state, unsigned c) {
    const std::int32_t to = next_[static_cast<std::size_t>(state) * shape_.classes + c];
    return to >= 0 ? to : make(state, c);
  }
  bool accepting(std::int32_t state) const noexcept { return accepting_[static_cast<std::size_t>(state)] != 0; }

  // Per class: whether a byte of it leaves `state` as it is and begins no
  // match. Valid until the next state is made.
  const std::uint8_t* quietRow(std::int32_t state) {
    const auto s = static_cast<std::size_t>(state);
    if (!rowDone_[s]) {
      for (unsigned c = 0; c < shape_.classes; ++c) {
        const bool stays = step(state, c) == state && step(kInitial, c) == kDead;
        quiet_[s * shape_.classes + c] = stays ? 1 : 0;
      }
      rowDone_[s] = 1;
    }
    return &quiet_[s * shape_.classes];
  }

  std::string key(std::int32_t state) const {
    const auto* bits = &bits_[static_cast<std::size_t>(state) * shape_.words];
    return std::string(reinterpret_cast<const char*>(bits), shape_.words * sizeof(std::uint64_t));
  }
  std::int32_t fromKey(const std::string& key) {
    return intern(reinterpret_cast<const std::uint64_t*>(key.data()));
  }

  // Marks for joining the groups of one step: a state's group this step.
  std::uint64_t newStep() noexcept { return ++epoch_; }
  std::uint64_t& stamp(std::int32_t state) noexcept { return stamp_[static_cast<std::size_t>(state)]; }
  std::size_t& slot(std::int32_t state) noexcept { return slot_[static_cast<std::size_t>(state)]; }

 private:
  std::int32_t make(std::int32_t state, unsigned c) {
    std::vector<std::uint64_t> to(shape_.words);
    shape_.advance(&bits_[static_cast<std::size_t>(state) * shape_.words], c, to.data());
    const std::int32_t id = intern(to.data());
    next_[static_cast<std::size_t>(state) * shape_.classes + c] = id;
    return id;
  }

  std::int32_t intern(const std::uint64_t* set) {
    std::string key(reinterpret_cast<const char*>(set), shape_.words * sizeof(std::uint64_t));
    const auto found = ids_.find(key);
    if (found != ids_.end()) return found->second;
    if (ids_.size() >= shape_.tuning.maxStates) throw GiveUp{};
    const auto id = static_cast<std::int32_t>(ids_.size());
    ids_.emplace(std::move(key), id);
    bits_.insert(bits_.end(), set, set + shape_.words);
    accepting_.push_back(shape_.accepts(set) ? 1 : 0);
    // The empty set goes nowhere else.
    next_.insert(next_.end(), shape_.classes, id == kDead ? kDead : -1);
    quiet_.insert(quiet_.end(), shape_.classes, 0);
    rowDone_.push_back(0);
    stamp_.push_back(0);
    slot_.push_back(0);
    return id;
  }

  const Shape& shape_;
  std::vector<std::uint64_t> scratch_;
  std::vector<std::uint64_t> bits_;
  std::vector<std::int32_t> next_;
  std::vector<std::uint8_t> accepting_;
  std::vector<std::uint8_t> quiet_;
  std::vector<std::uint8_t> rowDone_;
  std::vector<std::uint64_t> stamp_;
  std::vector<std::size_t> slot_;
  std::unordered_map<std::string, std::int32_t> ids_;
  std::uint64_t epoch_ = 0;
};

namespace {

using Automaton = GroupCounter::Automaton;
using Shape = GroupCounter::Shape;

struct Group {
  std::int32_t state;
  std::size_t count;  // starts in it
  std::int32_t node;  // what it has done since it was last noted, or -1
};

// The starts a walk may add: sorted, disjoint ranges, read in order.
class Starts {
 public:
  explicit Starts(const std::vector<StartRange>& ranges) : ranges_(ranges) {}
  // The first permitted start >= p, or kNone.
  std::size_t next(std::size_t p) {
    skipTo(p);
    return at_ == ranges_.size() ? kNone : std::max(p, ranges_[at_].begin);
  }
  // The end of the range next() found.
  std::size_t rangeEnd() const { return ranges_[at_].end; }
  bool permits(std::size_t p) {
    skipTo(p);
    return at_ < ranges_.size() && ranges_[at_].begin <= p;
  }

 private:
  void skipTo(std::size_t p) {
    while (at_ < ranges_.size() && ranges_[at_].end <= p) ++at_;
  }
  const std::vector<StartRange>& ranges_;
  std::size_t at_ = 0;
};

std::size_t startsWithin(const std::vector<StartRange>& ranges, std::size_t from, std::size_t to) {
  std::size_t n = 0;
  for (const StartRange& r : ranges) {
    const std::size_t b = std::max(r.begin, from), e = std::min(r.end, to);
    if (b < e) n += e - b;
  }
  return n;
}

class Budget {
 public:
  Budget(const Shape& shape, std::size_t bytes)
      : left_(addSaturated(mulSaturated(shape.tuning.stepsPerByte, bytes), shape.tuning.stepSlack)) {}
  void spend(std::size_t steps) {
    if (steps > left_) throw GiveUp{};
    left_ -= steps;
  }

 private:
  std::size_t left_;
};

// What a group did between two notes: the matches a start in it made, and
// the group it went on in (a later node) or its state at the piece's end.
struct Nodes {
  std::vector<std::int32_t> parent;
  std::vector<std::size_t> visits;
  std::vector<std::int32_t> last;   // the state at the piece's end, kDead if gone, -1 not yet known
  std::vector<std::uint64_t> born;  // the step that made it by a join; 0 for a note

  std::int32_t add(std::uint64_t step) {
    parent.push_back(-1);
    visits.push_back(0);
    last.push_back(-1);
    born.push_back(step);
    return static_cast<std::int32_t>(parent.size() - 1);
  }

  // Turns visits into the matches from a node's note to the piece's end,
  // and `last` into the state there. Parents are made after their children.
  void finish() {
    for (std::size_t i = parent.size(); i-- > 0;) {
      if (parent[i] < 0) continue;
      const auto up = static_cast<std::size_t>(parent[i]);
      visits[i] = addSaturated(visits[i], visits[up]);
      last[i] = last[up];
    }
  }
};

struct Note {
  std::size_t at;
  std::int32_t state;
  std::int32_t node;
};

// Where a walk stops to look at its groups: first() the first such place
// >= p, at() what it does there.
class NoteHook {
 public:
  virtual std::size_t first(std::size_t p) const = 0;
  virtual void at(std::size_t p, std::vector<Group>& groups) = 0;

 protected:
  ~NoteHook() = default;
};

class NoNotes final : public NoteHook {
 public:
  std::size_t first(std::size_t) const override { return kNone; }
  void at(std::size_t, std::vector<Group>&) override {}
};

// Every `every` bytes from `begin`: each group gets a new node, noted with
// its state.
class Noting final : public NoteHook {
 public:
  Noting(std::size_t begin, std::size_t every, Nodes& nodes, std::vector<Note>& notes)
      : begin_(begin), every_(every), nodes_(nodes), notes_(notes) {}
  std::size_t first(std::size_t p) const override {
    return begin_ + (p - begin_ + every_ - 1) / every_ * every_;
  }
  void at(std::size_t p, std::vector<Group>& groups) override {
    for (Group& g : groups) {
      const std::int32_t node = nodes_.add(0);
      if (g.node >= 0) nodes_.parent[static_cast<std::size_t>(g.node)] = node;
      g.node = node;
      notes_.push_back({p, g.state, node});
    }
  }

 private:
  std::size_t begin_, every_;
  Nodes& nodes_;
  std::vector<Note>& notes_;
};

// Groups that came in from before a piece, at the piece's notes: one in the
// state of a noted group takes the rest of its way from the note.
class Meeting final : public NoteHook {
 public:
  Meeting(const std::vector<Note>& notes, const Nodes& nodes, std::vector<Group>& reached)
      : notes_(notes), nodes_(nodes), reached_(reached) {}
  std::size_t first(std::size_t p) const override {
    const auto it = std::lower_bound(notes_.begin(), notes_.end(), p,
                                     [](const Note& n, std::size_t at) { return n.at < at; });
    return it == notes_.end() ? kNone : it->at;
  }
  void at(std::size_t p, std::vector<Group>& groups) override {
    auto from = std::lower_bound(notes_.begin(), notes_.end(), p,
                                 [](const Note& n, std::size_t at) { return n.at < at; });
    std::size_t kept = 0;
    for (const Group& g : groups) {
      auto met = from;
      while (met != notes_.end() && met->at == p && met->state != g.state) ++met;
      if (met == notes_.end() || met->at != p) {
        groups[kept++] = g;
        continue;
      }
      const auto node = static_cast<std::size_t>(met->node);
      total = addSaturated(total, mulSaturated(g.count, nodes_.visits[node]));
      if (nodes_.last[node] != kDead) reached_.push_back({nodes_.last[node], g.count, -1});
    }
    groups.resize(kept);
  }
  std::size_t total = 0;

 private:
  const std::vector<Note>& notes_;
  const Nodes& nodes_;
  std::vector<Group>& reached_;  // in the piece's last states
};

// Walks `groups` over [from, to), adding a start wherever `starts` permits
// one; returns the matches that end on the way. With `nodes`, charges each
// match to its group's node and joins nodes where their groups meet.
std::size_t walk(const Shape& shape, Automaton& automaton, std::string_view text, std::size_t from,
                 std::size_t to, Starts* starts, std::vector<Group>& groups, Nodes* nodes, NoteHook& hook,
                 Budget& budget, WorkWatch* watch) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t size = text.size();
  std::size_t total = 0;
  std::vector<Group> next;
  std::uint64_t step = 0;

  const auto join = [&](std::int32_t state, std::size_t count, std::int32_t node) {
    if (automaton.stamp(state) != step) {
      automaton.stamp(state) = step;
      automaton.slot(state) = next.size();
      next.push_back({state, count, node});
      return;
    }
    Group& into = next[automaton.slot(state)];
    into.count = addSaturated(into.count, count);
    if (!nodes || node < 0) return;
    if (into.node < 0) {
      into.node = node;
    } else if (nodes->born[static_cast<std::size_t>(into.node)] == step) {
      nodes->parent[static_cast<std::size_t>(node)] = into.node;
    } else {
      const std::int32_t joined = nodes->add(step);
      nodes->parent[static_cast<std::size_t>(into.node)] = joined;
      nodes->parent[static_cast<std::size_t>(node)] = joined;
      into.node = joined;
    }
  };

  std::size_t p = from;
  std::size_t nextWatch = from + kWatchBytes;
  std::size_t note = hook.first(p);
  for (;;) {
    if (p >= nextWatch) {
      if (watch) watch->checkpoint();
      nextWatch = p + kWatchBytes;
    }
    if (p >= note) {
      note = hook.first(p);
      if (note == p) {
        hook.at(p, groups);
        note = hook.first(p + 1);
      }
    }
    if (p >= to) break;
    if (groups.empty()) {
      if (!starts) break;
      const std::size_t start = starts->next(p);
      if (start >= to) break;
      const std::size_t end = std::min(to, starts->rangeEnd());
      p = findFirstIn(shape.firstBytes, bytes, start, end);
      if (p == end) continue;
      if (p >= nextWatch || p > note) continue;  // looked at above first; no group to lose
    } else if (groups.size() == 1 && !automaton.accepting(groups[0].state)) {
      const std::uint8_t* quiet = automaton.quietRow(groups[0].state);
      const std::size_t stop = std::min({to, note, nextWatch});
      while (p < stop && quiet[shape.classOf[bytes[p]]]) ++p;
      if (p == stop) continue;
    }

    const std::uint8_t b = bytes[p];
    const unsigned c = shape.classOf[b];
    const bool endsHere = !shape.withinLines || !(b == '\r' && p + 1 < size && bytes[p + 1] == '\n');
    step = automaton.newStep();
    next.clear();
    budget.spend(groups.size() + 1);
    for (const Group& g : groups) {
      const std::int32_t state = automaton.step(g.state, c);
      if (state != kDead) {
        join(state, g.count, g.node);
      } else if (nodes && g.node >= 0) {
        nodes->last[static_cast<std::size_t>(g.node)] = kDead;
      }
    }
    if (starts && starts->permits(p)) {
      const std::int32_t state = automaton.step(kInitial, c);
      if (state != kDead) join(state, 1, -1);
    }
    if (endsHere) {
      for (const Group& g : next) {
        if (!automaton.accepting(g.state)) continue;
        total = addSaturated(total, g.count);
        if (nodes && g.node >= 0) ++nodes->visits[static_cast<std::size_t>(g.node)];
      }
    }
    groups.swap(next);
    ++p;
  }
  return total;
}

// One piece's own count, for the combine.
struct Piece {
  Automaton* automaton = nullptr;
  std::size_t begin = 0, end = 0;
  std::size_t total = 0;                              // its starts' matches within it
  std::vector<std::pair<std::string, std::size_t>> out;  // its groups at its end
  std::vector<Note> notes;
  Nodes nodes;
};

// Automata lent to the threads, kept until the combine is done.
class AutomatonPool {
 public:
  explicit AutomatonPool(const Shape& shape) : shape_(shape) {}
  Automaton* take() {
    std::lock_guard lock(mutex_);
    if (free_.empty()) {
      all_.push_back(std::make_unique<Automaton>(shape_));
      return all_.back().get();
    }
    Automaton* a = free_.back();
    free_.pop_back();
    return a;
  }
  void give(Automaton* a) {
    std::lock_guard lock(mutex_);
    free_.push_back(a);
  }

 private:
  const Shape& shape_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Automaton>> all_;
  std::vector<Automaton*> free_;
};

// Joins groups of equal keys.
std::vector<std::pair<std::string, std::size_t>> merged(std::vector<std::pair<std::string, std::size_t>> groups) {
  std::sort(groups.begin(), groups.end());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (kept > 0 && groups[kept - 1].first == groups[i].first)
      groups[kept - 1].second = addSaturated(groups[kept - 1].second, groups[i].second);
    else if (kept++ != i)
      groups[kept - 1] = std::move(groups[i]);
  }
  groups.resize(kept);
  return groups;
}

}  // namespace

std::unique_ptr<const GroupCounter> GroupCounter::make(const SearchPlan& plan, const CountTuning& tuning) {
  if (plan.neverMatches) return nullptr;
  std::vector<const PlanStep*> of;  // the step of each position
  for (const PlanStep& step : plan.steps) {
    const auto width = static_cast<std::size_t>(step.count == 0 ? 1 : step.count);
    if (step.count < 0 || width > kMaxPositions - of.size()) return nullptr;
    of.insert(of.end(), width, &step);
  }
  auto shape = std::make_unique<Shape>();
  shape->tuning = tuning;
  shape->positions = of.size();
  shape->words = of.size() / 64 + 1;
  shape->withinLines = plan.withinLines;

  // Bytes that every step takes or refuses alike share a class.
  std::map<std::vector<bool>, std::uint8_t> classes;
  std::vector<std::uint8_t> sample;
  for (unsigned b = 0; b < 256; ++b) {
    std::vector<bool> signature;
    for (const PlanStep& step : plan.steps) signature.push_back(step.accepted.contains(static_cast<std::uint8_t>(b)));
    const auto [at, added] = classes.try_emplace(std::move(signature), static_cast<std::uint8_t>(classes.size()));
    if (added) sample.push_back(static_cast<std::uint8_t>(b));
    shape->classOf[b] = at->second;
  }
  shape->classes = static_cast<unsigned>(classes.size());
  const std::size_t words = shape->words;
  shape->fixed.assign(shape->classes * words, 0);
  shape->looping.assign(shape->classes * words, 0);
  shape->variable.assign(words, 0);
  for (std::size_t j = 0; j < of.size(); ++j) {
    const std::uint64_t bit = std::uint64_t{1} << (j % 64);
    if (of[j]->count == 0) shape->variable[j / 64] |= bit;
    for (unsigned c = 0; c < shape->classes; ++c) {
      if (!of[j]->accepted.contains(sample[c])) continue;
      (of[j]->count == 0 ? shape->looping : shape->fixed)[c * words + j / 64] |= bit;
    }
  }
  shape->initial.assign(words, 0);
  shape->initial[0] = 1;
  shape->close(shape->initial.data());

  TCharSet first;
  std::vector<std::uint64_t> after(words);
  for (unsigned c = 0; c < shape->classes; ++c) {
    shape->advance(shape->initial.data(), c, after.data());
    if (std::any_of(after.begin(), after.end(), [](std::uint64_t w) { return w != 0; }))
      for (unsigned b = 0; b < 256; ++b)
        if (shape->classOf[b] == c) first.add(static_cast<std::uint8_t>(b));
  }
  shape->firstBytes = ScanSet(first);
  return std::unique_ptr<const GroupCounter>(new GroupCounter(std::move(shape)));
}

GroupCounter::GroupCounter(std::unique_ptr<const Shape> shape) : shape_(std::move(shape)) {}
GroupCounter::~GroupCounter() = default;

std::optional<std::size_t> GroupCounter::count(std::string_view text, const std::vector<StartRange>& starts,
                                               const Context& context) const {
  const Shape& shape = *shape_;
  const std::size_t size = text.size();
  const auto told = [&](std::size_t from, std::size_t to) {
    if (context.startsDone) context.startsDone(startsWithin(starts, from, to));
  };
  try {
    const unsigned threads = context.tasks ? context.tasks->threads() : 1;
    const std::size_t pieces =
        threads <= 1 ? 1 : std::clamp<std::size_t>(size / std::max<std::size_t>(1, shape.tuning.pieceBytes), 1,
                                                   std::size_t{threads} * 4);
    if (pieces == 1) {
      Automaton automaton(shape);
      std::vector<Group> groups;
      Starts permitted(starts);
      NoNotes none;
      Budget budget(shape, size);
      const std::size_t total =
          walk(shape, automaton, text, 0, size, &permitted, groups, nullptr, none, budget, context.watch);
      told(0, size);
      return total;
    }

    AutomatonPool pool(shape);
    std::vector<Piece> results(pieces);
    context.tasks->run(pieces, [&](std::size_t k) {
      Piece& piece = results[k];
      piece.automaton = pool.take();
      piece.begin = k * (size / pieces);
      piece.end = k + 1 == pieces ? size : (k + 1) * (size / pieces);
      std::vector<Group> groups;
      Starts permitted(starts);
      Noting noting(piece.begin, std::max<std::size_t>(1, shape.tuning.noteBytes), piece.nodes, piece.notes);
      Budget budget(shape, piece.end - piece.begin);
      piece.total = walk(shape, *piece.automaton, text, piece.begin, piece.end, &permitted, groups,
                         &piece.nodes, noting, budget, context.watch);
      for (const Group& g : groups) {
        if (g.node >= 0) piece.nodes.last[static_cast<std::size_t>(g.node)] = g.state;
        piece.out.emplace_back(piece.automaton->key(g.state), g.count);
      }
      piece.nodes.finish();
      pool.give(piece.automaton);
      told(piece.begin, piece.end);
    });

    // The groups each piece hands on, walked through the next until they
    // meet a noted group, in order.
    std::size_t total = 0;
    std::vector<std::pair<std::string, std::size_t>> carried;
    for (Piece& piece : results) {
      total = addSaturated(total, piece.total);
      Automaton& automaton = *piece.automaton;
      std::vector<std::pair<std::string, std::size_t>> out = std::move(piece.out);
      if (!carried.empty()) {
        std::vector<Group> groups;
        for (const auto& [key, count] : carried) groups.push_back({automaton.fromKey(key), count, -1});
        std::vector<Group> reached;
        Meeting meeting(piece.notes, piece.nodes, reached);
        Budget budget(shape, piece.end - piece.begin);
        total = addSaturated(total, walk(shape, automaton, text, piece.begin, piece.end, nullptr, groups, nullptr,
                                         meeting, budget, context.watch));
        total = addSaturated(total, meeting.total);
        for (const Group& g : groups) out.emplace_back(automaton.key(g.state), g.count);
        for (const Group& g : reached) out.emplace_back(automaton.key(g.state), g.count);
      }
      carried = merged(std::move(out));
    }
    return total;
  } catch (const GiveUp&) {
    return std::nullopt;
  }
}

}  // namespace gleaner::detail
