// The group count. Positions: a fixed step of k bytes is k positions that
// take one byte each, a variable step one position that takes any number;
// a state is the set of positions a start has reached (bit j: before
// position j, bit L: a match ends here). On several threads each piece of
// the text counts its own starts to its end and notes its groups now and
// then; the groups that come in from the pieces before walk the piece until
// they meet a noted group in their state, whose rest they share.
#include "engines/groups/GroupCounter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engines/groups/CharacterClasses.h"
#include "scan/ScanSet.h"

namespace gleaner::detail {

namespace {

constexpr std::size_t kMaxPositions = 1024;
// A walk looks at the watch every this many bytes: four times in a piece
// of 1 MiB, so that the calling thread's own piece reports progress and sees
// a stop asked for from it before the helpers' pieces are done.
constexpr std::size_t kWatchBytes = std::size_t{256} << 10;
constexpr std::int32_t kDead = 0;
constexpr std::int32_t kInitial = 1;
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// What a change that only adds singles to groups or ends matches costs
// beside one that moves the groups into other slots, in the steps a
// budget counts: a few additions against a walk over every slot.
constexpr double kPlainStepWeight = 1.0 / 4;
// What stepping one group through the states' table costs, past the
// configurations' tables, in the same steps.
constexpr double kGroupStepWeight = 1.0 / 8;
// And a walk that starts again where its groups had all ended: the scan
// for the next start and the tables' first look-ups.
constexpr double kRestartWeight = 3.0 / 4;

// Thrown when the automaton or the work passes its bound; the count says
// nothing, or goes on group by group where only the configurations grew
// past their tables.
struct GiveUp {
  enum class Past { states, configurations, limits } past;
};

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
  explicit Automaton(const Shape& shape)
      : shape_(shape),
        pairs_(shape.classes <= kPairClasses && shape.tuning.widestStep >= 2),
        quads_(shape.classes <= kQuadClasses && shape.tuning.widestStep >= 4),
        maxConfigs_(std::min(shape.tuning.maxConfigs, kTableEntries / (2 * entriesPerConfig()))) {
    const std::vector<std::uint64_t> none(shape.words, 0);
    intern(none.data());
    intern(shape.initial.data());
    // The wide tables grow by a configuration's rows at a time; moved as
    // they grow, they would be written afresh each time (a table of a few
    // MiB takes a millisecond of page faults). Reserved, their pages are
    // only taken as rows are added.
    const std::size_t square = std::size_t{shape.classes} * shape.classes;
    const std::size_t pairRows = std::min<std::size_t>(maxConfigs_, kReservedConfigs);
    for (auto& table : pairSteps_) table.reserve(pairs_ ? square * pairRows : 0);
    for (auto& table : quadSteps_) table.reserve(quads_ ? square * square * kQuadConfigs : 0);
    configOf({});
  }

  std::int32_t step(std::int32_t state, unsigned c) {
    const std::int32_t to = next_[static_cast<std::size_t>(state) * shape_.classes + c];
    return to >= 0 ? to : make(state, c);
  }
  bool accepting(std::int32_t state) const noexcept { return accepting_[static_cast<std::size_t>(state)] != 0; }

  std::string key(std::int32_t state) const {
    const auto* bits = &bits_[static_cast<std::size_t>(state) * shape_.words];
    return std::string(reinterpret_cast<const char*>(bits), shape_.words * sizeof(std::uint64_t));
  }
  std::int32_t fromKey(const std::string& key) {
    return intern(reinterpret_cast<const std::uint64_t*>(key.data()));
  }

  // A configuration: the groups alive at once, by slot. A group keeps its
  // slot while it lives alone; a single holds one start, whose count is
  // not kept. Configuration 0 has no group.
  struct Slot {
    std::int32_t state = -1;  // -1: empty
    bool single = false;
  };
  // What one byte does to the groups of a configuration, where it does
  // more than move them on: slots that meet, matches, a counted group gone.
  struct Change {
    std::int32_t to = 0;                                // the configuration after
    std::vector<std::pair<std::int8_t, std::int8_t>> moves;  // slot (-1: the new start) into slot
    std::vector<std::int8_t> gone;                      // slots whose group ends
    std::vector<std::int8_t> matching;                  // slots after whose group is at a match end
    // Where no counted group meets another, leaves its slot or ends (the
    // common case: new starts and singles joining groups), `grown` says
    // all that changes in the counts, and the moves need not be walked.
    bool plain = false;
    struct Growth {
      std::int8_t slot;
      bool counted;         // the slot kept its counted group, else it held a single
      std::uint8_t joined;  // singles and the new start that joined it
    };
    std::vector<Growth> grown;
  };
  static constexpr std::int32_t kNoGroups = 0;
  static constexpr std::size_t kMaxSlots = 32;
  // Entries of the step table: >= 0 the next configuration, nothing else
  // changed; kUnknown not made yet; kEmptied the groups are all gone;
  // below, the change -(entry) + kFirstChange.
  static constexpr std::int32_t kUnknown = -1;
  static constexpr std::int32_t kEmptied = -2;
  static constexpr std::int32_t kFirstChange = -3;

  const std::vector<Slot>& config(std::int32_t id) const noexcept { return configs_[static_cast<std::size_t>(id)]; }
  std::int32_t configOf(std::vector<Slot> slots) {
    while (!slots.empty() && slots.back().state < 0) slots.pop_back();
    std::string key(slots.size() * sizeof(std::int32_t) * 2, '\0');
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const std::int32_t pair[2] = {slots[i].state, slots[i].single ? 1 : 0};
      std::memcpy(&key[i * sizeof pair], pair, sizeof pair);
    }
    const auto found = configIds_.find(key);
    if (found != configIds_.end()) return found->second;
    if (configs_.size() >= maxConfigs_) throw GiveUp{GiveUp::Past::configurations};
    const auto id = static_cast<std::int32_t>(configs_.size());
    configIds_.emplace(std::move(key), id);
    configs_.push_back(std::move(slots));
    for (auto& table : steps_) table.insert(table.end(), shape_.classes, kUnknown);
    const std::size_t square = std::size_t{shape_.classes} * shape_.classes;
    if (pairs_)
      for (auto& table : pairSteps_) table.insert(table.end(), square, kUnknown);
    if (quads_ && configs_.size() <= kQuadConfigs)
      for (auto& table : quadSteps_) table.insert(table.end(), square * square, kUnknown);
    return id;
  }
  // The step table's row for a configuration, with or without a new start.
  // Valid until the next configuration is made.
  const std::int32_t* steps(std::int32_t config, bool start) const noexcept {
    return &steps_[start ? 1 : 0][static_cast<std::size_t>(config) * shape_.classes];
  }
  // The same for two bytes at once where the classes are few: entry
  // config * classes^2 + c1 * classes + c2 holds the next configuration
  // times classes^2 where both bytes only move the groups on, kUnknown, or
  // kAlone where the first byte must be taken alone.
  bool pairs() const noexcept { return pairs_; }
  const std::int32_t* pairSteps(bool start) const noexcept { return pairSteps_[start ? 1 : 0].data(); }
  std::int32_t makePairStep(std::int32_t config, unsigned c1, unsigned c2, bool start) {
    const std::size_t square = std::size_t{shape_.classes} * shape_.classes;
    std::int32_t first = steps(config, start)[c1];
    if (first == kUnknown) first = makeStep(config, c1, start);
    std::int32_t entry = kAlone;
    if (first >= 0) {
      std::int32_t second = steps(first, start)[c2];
      if (second == kUnknown) second = makeStep(first, c2, start);
      if (second >= 0) entry = static_cast<std::int32_t>(static_cast<std::size_t>(second) * square);
    }
    pairSteps_[start ? 1 : 0][static_cast<std::size_t>(config) * square + c1 * shape_.classes + c2] = entry;
    return entry;
  }
  static constexpr std::int32_t kAlone = -3;

  // And four bytes at once where the classes are fewer still, for the
  // first kQuadConfigs configurations: entry config * classes^4 +
  // ((c1 * classes + c2) * classes + c3) * classes + c4.
  bool quads(std::int32_t config) const noexcept {
    return quads_ && static_cast<std::size_t>(config) < kQuadConfigs;
  }
  const std::int32_t* quadSteps(bool start) const noexcept { return quadSteps_[start ? 1 : 0].data(); }
  std::int32_t makeQuadStep(std::int32_t config, std::size_t index, bool start) {
    const std::size_t square = std::size_t{shape_.classes} * shape_.classes;
    const std::int32_t* pairTable = pairSteps(start);
    const std::size_t high = index / square, low = index % square;
    std::int32_t first = pairTable[static_cast<std::size_t>(config) * square + high];
    if (first == kUnknown)
      first = makePairStep(config, static_cast<unsigned>(high / shape_.classes),
                           static_cast<unsigned>(high % shape_.classes), start);
    std::int32_t entry = kAlone;
    if (first >= 0) {
      const std::size_t next = static_cast<std::size_t>(first) / square;
      std::int32_t second = pairSteps(start)[next * square + low];
      if (second == kUnknown)
        second = makePairStep(static_cast<std::int32_t>(next), static_cast<unsigned>(low / shape_.classes),
                              static_cast<unsigned>(low % shape_.classes), start);
      if (second >= 0 && static_cast<std::size_t>(second) / square < kQuadConfigs)
        entry = static_cast<std::int32_t>(static_cast<std::size_t>(second) * square);
    }
    quadSteps_[start ? 1 : 0][static_cast<std::size_t>(config) * square * square + index] = entry;
    return entry;
  }

  const Change& change(std::int32_t entry) const noexcept {
    return changes_[static_cast<std::size_t>(kFirstChange - entry)];
  }
  // Makes the step table's entry for a byte of class `c`.
  std::int32_t makeStep(std::int32_t config, unsigned c, bool start);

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
    if (ids_.size() >= shape_.tuning.maxStates) throw GiveUp{GiveUp::Past::states};
    const auto id = static_cast<std::int32_t>(ids_.size());
    ids_.emplace(std::move(key), id);
    bits_.insert(bits_.end(), set, set + shape_.words);
    accepting_.push_back(shape_.accepts(set) ? 1 : 0);
    // The empty set goes nowhere else.
    next_.insert(next_.end(), shape_.classes, id == kDead ? kDead : -1);
    return id;
  }

  // Entries of the two step tables together, at most: 16 MiB.
  static constexpr std::size_t kTableEntries = std::size_t{1} << 22;

  // Classes up to which the two- and four-byte tables are kept: 32^2 and
  // 8^4 entries a configuration, the latter for the first configurations
  // only (a text spends its time in a few).
  static constexpr unsigned kPairClasses = 32;
  static constexpr unsigned kQuadClasses = 8;
  static constexpr std::size_t kQuadConfigs = 64;
  // Configurations the two-byte tables have room for from the start.
  static constexpr std::size_t kReservedConfigs = 256;

  std::size_t entriesPerConfig() const noexcept {
    const std::size_t c = shape_.classes;
    return c + (pairs_ ? c * c : 0);
  }

  const Shape& shape_;
  bool pairs_;
  bool quads_;
  std::size_t maxConfigs_;
  std::vector<std::uint64_t> bits_;
  std::vector<std::int32_t> next_;
  std::vector<std::uint8_t> accepting_;
  std::unordered_map<std::string, std::int32_t> ids_;
  std::vector<std::vector<Slot>> configs_;
  std::unordered_map<std::string, std::int32_t> configIds_;
  std::array<std::vector<std::int32_t>, 2> steps_;
  std::array<std::vector<std::int32_t>, 2> pairSteps_;
  std::array<std::vector<std::int32_t>, 2> quadSteps_;
  std::vector<Change> changes_;
};

std::int32_t GroupCounter::Automaton::makeStep(std::int32_t config, unsigned c, bool start) {
  std::vector<Slot> after = configs_[static_cast<std::size_t>(config)];
  Change change;
  std::vector<bool> met(after.size() + 1, false);
  // Per slot after: the singles that joined it, and whether its first
  // group was a counted one that stayed in its slot.
  std::vector<unsigned> joiners(after.size() + 1, 0);
  std::vector<bool> keptCounted(after.size() + 1, false);
  bool countedMoved = false;
  const auto place = [&](std::int8_t from, std::int32_t state, bool single) {
    for (std::size_t j = 0; j < after.size(); ++j) {
      if (after[j].state != state) continue;
      change.moves.emplace_back(from, static_cast<std::int8_t>(j));
      met[j] = true;
      ++joiners[j];
      countedMoved = countedMoved || !single;
      return;
    }
    std::size_t j = from >= 0 ? static_cast<std::size_t>(from) : 0;
    while (j < after.size() && after[j].state >= 0) ++j;
    if (j == after.size()) {
      if (after.size() == kMaxSlots) throw GiveUp{GiveUp::Past::configurations};
      after.emplace_back();
      met.push_back(false);
      joiners.push_back(0);
      keptCounted.push_back(false);
    }
    after[j] = {state, single};
    keptCounted[j] = !single;
    countedMoved = countedMoved || (!single && static_cast<std::size_t>(from) != j);
    change.moves.emplace_back(from, static_cast<std::int8_t>(j));
  };
  bool countedGone = false;
  const std::vector<Slot>& before = configs_[static_cast<std::size_t>(config)];
  for (std::size_t i = 0; i < before.size(); ++i) after[i].state = -1;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i].state < 0) continue;
    const std::int32_t to = step(before[i].state, c);
    if (to == kDead) {
      change.gone.push_back(static_cast<std::int8_t>(i));
      countedGone = countedGone || !before[i].single;
      continue;
    }
    place(static_cast<std::int8_t>(i), to, before[i].single);
  }
  if (start) {
    const std::int32_t to = step(kInitial, c);
    if (to != kDead) place(-1, to, true);
  }
  bool joined = false;
  for (std::size_t j = 0; j < after.size(); ++j) {
    if (!met[j]) continue;
    after[j].single = false;
    joined = true;
    change.grown.push_back({static_cast<std::int8_t>(j), keptCounted[j], static_cast<std::uint8_t>(joiners[j])});
  }
  change.plain = !countedMoved && !countedGone;
  for (std::size_t j = 0; j < after.size(); ++j)
    if (after[j].state >= 0 && accepting(after[j].state)) change.matching.push_back(static_cast<std::int8_t>(j));
  change.to = configOf(std::move(after));
  std::int32_t entry;
  if (!joined && !countedGone && change.matching.empty()) {
    entry = change.to == kNoGroups ? kEmptied : change.to;
  } else {
    entry = kFirstChange - static_cast<std::int32_t>(changes_.size());
    changes_.push_back(std::move(change));
  }
  steps_[start ? 1 : 0][static_cast<std::size_t>(config) * shape_.classes + c] = entry;
  return entry;
}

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

// The steps a walk may take that do more than move its groups on: at any
// point, `perByte` for each byte walked so far, `perMatch` for each match
// counted so far, and `slack` beside.
// Without limits it only keeps the account.
class Budget {
 public:
  Budget(const GroupCounter::Limits* limits, std::size_t from) : limits_(limits), from_(from) {}
  // Adds `steps` at byte `at`; true where they pass what `matches` allow.
  bool spend(double steps, std::size_t at, std::size_t matches) {
    spent_ += steps;
    return limits_ && spent_ > allowed(at, matches) + credit_;
  }
  // Gives up unless the starts still alive, weighed as the limits say,
  // make up for what was spent; their weight then stands until the steps
  // pass it too, so that the starts are not summed at every step.
  void settle(std::size_t at, std::size_t matches, std::size_t alive) {
    credit_ = limits_->perAlive * static_cast<double>(alive);
    if (spent_ > allowed(at, matches) + credit_) throw GiveUp{GiveUp::Past::limits};
  }
  double spent() const noexcept { return spent_; }

 private:
  double allowed(std::size_t at, std::size_t matches) const noexcept {
    return static_cast<double>(limits_->slack) + limits_->perByte * static_cast<double>(at - from_) +
           limits_->perMatch * static_cast<double>(matches);
  }

  const GroupCounter::Limits* limits_;
  std::size_t from_;
  double spent_ = 0;
  double credit_ = 0;  // of the starts alive when last settled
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
    const auto it = notedFrom(p);
    return it == notes_.end() ? kNone : it->at;
  }
  void at(std::size_t p, std::vector<Group>& groups) override {
    const auto from = notedFrom(p);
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
  // The first note at or after p.
  std::vector<Note>::const_iterator notedFrom(std::size_t p) const {
    return std::lower_bound(notes_.begin(), notes_.end(), p, [](const Note& n, std::size_t at) { return n.at < at; });
  }

  const std::vector<Note>& notes_;
  const Nodes& nodes_;
  std::vector<Group>& reached_;  // in the piece's last states
};

// One walk of groups over a stretch of the text, on the automaton's
// configurations: the groups as a configuration, their counts and nodes by
// slot, and the matches counted so far.
class Walker {
 public:
  using Slot = Automaton::Slot;

  Walker(const Shape& shape, Automaton& automaton, std::string_view text, Nodes* nodes, Budget& budget,
         std::size_t* ends)
      : shape_(shape),
        automaton_(automaton),
        bytes_(reinterpret_cast<const std::uint8_t*>(text.data())),
        size_(text.size()),
        nodes_(nodes),
        budget_(budget),
        ends_(ends) {
    owners_.fill(-1);
  }

  // Walks the groups over [from, to), adding a start wherever `starts`
  // permits one, and stopping where `hook` asks to look at them.
  void run(std::size_t from, std::size_t to, Starts* starts, std::vector<Group>& groups, NoteHook& hook,
           WorkWatch* watch);
  std::size_t total() const noexcept { return total_; }

 private:
  void load(const std::vector<Group>& groups);
  void unload(std::vector<Group>& groups) const;
  // The configuration after [p, stop) as far as whole look-ups of four,
  // two or one byte take it, where the bytes only move the groups on;
  // each returns where it stopped. Inlined into run(): they take turns
  // every few bytes where changes are frequent.
  [[gnu::always_inline]] std::size_t quadSteps(std::size_t p, std::size_t stop, bool start);
  [[gnu::always_inline]] std::size_t pairSteps(std::size_t p, std::size_t stop, bool start);
  // Bytes one at a time, changes included, until one only moves the groups
  // on where pairs can take over again.
  [[gnu::always_inline]] std::size_t byteSteps(std::size_t p, std::size_t stop, bool start);
  void apply(const Automaton::Change& c, std::size_t p);
  void applyPlain(const Automaton::Change& c, std::size_t p);
  void joinNodes(std::int32_t node, std::size_t into);
  void countEnds(const Automaton::Change& c, std::size_t p);
  // Charges the budget, which may give up.
  void spend(double steps, std::size_t p);

  const Shape& shape_;
  Automaton& automaton_;
  const std::uint8_t* bytes_;
  std::size_t size_;
  Nodes* nodes_;
  Budget& budget_;
  std::size_t* ends_;
  std::size_t total_ = 0;
  std::int32_t config_ = Automaton::kNoGroups;
  std::array<std::size_t, Automaton::kMaxSlots> counts_{};
  std::array<std::int32_t, Automaton::kMaxSlots> owners_{};
  std::uint64_t change_ = 0;  // changes made, for the nodes a change joins
  std::array<std::size_t, Automaton::kMaxSlots> after_{};
  std::array<std::int32_t, Automaton::kMaxSlots> afterOwners_{};
};

void Walker::load(const std::vector<Group>& groups) {
  if (groups.size() > Automaton::kMaxSlots) throw GiveUp{GiveUp::Past::configurations};
  std::vector<Slot> slots;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    slots.push_back({groups[i].state, false});
    counts_[i] = groups[i].count;
    owners_[i] = groups[i].node;
  }
  config_ = automaton_.configOf(std::move(slots));
}

void Walker::unload(std::vector<Group>& groups) const {
  groups.clear();
  const std::vector<Slot>& slots = automaton_.config(config_);
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (slots[i].state >= 0)
      groups.push_back({slots[i].state, slots[i].single ? 1 : counts_[i], slots[i].single ? -1 : owners_[i]});
}

inline std::size_t Walker::quadSteps(std::size_t p, std::size_t stop, bool start) {
  // Four bytes a look-up, the configuration kept times classes^4.
  const std::size_t classes = shape_.classes;
  const std::size_t fourth = classes * classes * classes * classes;
  const std::int32_t* quads = automaton_.quadSteps(start);
  auto at = static_cast<std::size_t>(config_) * fourth;
  while (p + 3 < stop) {
    const std::size_t high = shape_.classOf[bytes_[p]] * classes + shape_.classOf[bytes_[p + 1]];
    const std::size_t low = shape_.classOf[bytes_[p + 2]] * classes + shape_.classOf[bytes_[p + 3]];
    const std::size_t c = high * classes * classes + low;
    std::int32_t entry = quads[at + c];
    if (entry == Automaton::kUnknown) {
      entry = automaton_.makeQuadStep(static_cast<std::int32_t>(at / fourth), c, start);
      quads = automaton_.quadSteps(start);
    }
    if (entry < 0) break;
    at = static_cast<std::size_t>(entry);
    p += 4;
  }
  config_ = static_cast<std::int32_t>(at / fourth);
  return p;
}

inline std::size_t Walker::pairSteps(std::size_t p, std::size_t stop, bool start) {
  // Two bytes a look-up while they only move the groups on; the
  // configuration is kept times classes^2 so that the look-ups chain with
  // an add alone.
  const std::size_t classes = shape_.classes;
  const std::size_t square = classes * classes;
  const std::int32_t* pairs = automaton_.pairSteps(start);
  auto at = static_cast<std::size_t>(config_) * square;
  while (p + 1 < stop) {
    const std::size_t c = shape_.classOf[bytes_[p]] * classes + shape_.classOf[bytes_[p + 1]];
    std::int32_t entry = pairs[at + c];
    if (entry == Automaton::kUnknown) {
      entry = automaton_.makePairStep(static_cast<std::int32_t>(at / square), static_cast<unsigned>(c / classes),
                                      static_cast<unsigned>(c % classes), start);
      pairs = automaton_.pairSteps(start);
    }
    if (entry < 0) break;
    at = static_cast<std::size_t>(entry);
    p += 2;
    if (automaton_.quads(static_cast<std::int32_t>(at / square))) break;  // one pair, then fours again
  }
  config_ = static_cast<std::int32_t>(at / square);
  return p;
}

inline std::size_t Walker::byteSteps(std::size_t p, std::size_t stop, bool start) {
  // All the bytes without the two-byte tables, else the one the pair could
  // not take and those after it that change the groups too.
  const std::int32_t* table = automaton_.steps(0, start);
  const std::size_t row = shape_.classes;
  while (p < stop) {
    const unsigned c = shape_.classOf[bytes_[p]];
    std::int32_t entry = table[static_cast<std::size_t>(config_) * row + c];
    if (entry == Automaton::kUnknown) {
      entry = automaton_.makeStep(config_, c, start);
      table = automaton_.steps(0, start);
    }
    ++p;
    if (entry >= 0) {
      config_ = entry;
    } else if (entry == Automaton::kEmptied) {
      config_ = Automaton::kNoGroups;
    } else {
      apply(automaton_.change(entry), p - 1);
    }
    // After a change the next byte is likely one too: stay here till one
    // only moves the groups on.
    if (config_ == Automaton::kNoGroups || (entry >= 0 && automaton_.pairs())) break;
  }
  return p;
}

void Walker::run(std::size_t from, std::size_t to, Starts* starts, std::vector<Group>& groups, NoteHook& hook,
                 WorkWatch* watch) {
  load(groups);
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
        unload(groups);
        hook.at(p, groups);
        load(groups);
        note = hook.first(p + 1);
      }
    }
    if (p >= to) break;
    if (config_ == Automaton::kNoGroups) {
      if (!starts) break;
      const std::size_t start = starts->next(p);
      if (start >= to) break;
      const std::size_t end = std::min(to, starts->rangeEnd());
      p = findFirstIn(shape_.firstBytes, bytes_, start, end);
      if (p == end) continue;
      if (p >= nextWatch || p > note) continue;  // looked at above first; no group to lose
      spend(kRestartWeight, p);
    }
    // Up to the next place to look at, with a start at every byte or at none.
    const bool start = starts && starts->permits(p);
    std::size_t stop = std::min({to, note, nextWatch});
    if (starts) stop = std::min(stop, start ? starts->rangeEnd() : starts->next(p));
    if (automaton_.quads(config_)) p = quadSteps(p, stop, start);
    if (automaton_.pairs()) p = pairSteps(p, stop, start);
    p = byteSteps(p, stop, start);
  }
  unload(groups);
}

void Walker::applyPlain(const Automaton::Change& c, std::size_t p) {
  spend(kPlainStepWeight * static_cast<double>(c.grown.size() + c.matching.size()), p);
  for (const Automaton::Change::Growth& g : c.grown) {
    const auto j = static_cast<std::size_t>(g.slot);
    counts_[j] = addSaturated(g.counted ? counts_[j] : 1, g.joined);
    if (!g.counted) owners_[j] = -1;
  }
  config_ = c.to;
  countEnds(c, p);
}

// The change of byte p: the groups moved into their slots after, their
// counts added where they meet, and with nodes, the nodes of counted groups
// that meet joined.
void Walker::apply(const Automaton::Change& c, std::size_t p) {
  if (c.plain) return applyPlain(c, p);
  const std::vector<Slot>& before = automaton_.config(config_);
  const std::vector<Slot>& next = automaton_.config(c.to);
  spend(static_cast<double>(c.moves.size() + 1), p);
  ++change_;
  for (std::size_t j = 0; j < next.size(); ++j) {
    after_[j] = 0;
    afterOwners_[j] = -1;
  }
  for (const auto& [fromSlot, toSlot] : c.moves) {
    const auto j = static_cast<std::size_t>(toSlot);
    const bool one = fromSlot < 0 || before[static_cast<std::size_t>(fromSlot)].single;
    after_[j] = addSaturated(after_[j], one ? 1 : counts_[static_cast<std::size_t>(fromSlot)]);
    if (nodes_ && !one) joinNodes(owners_[static_cast<std::size_t>(fromSlot)], j);
  }
  if (nodes_)
    for (const std::int8_t i : c.gone) {
      const auto slot = static_cast<std::size_t>(i);
      const std::int32_t node = before[slot].single ? -1 : owners_[slot];
      if (node >= 0) nodes_->last[static_cast<std::size_t>(node)] = kDead;
    }
  for (std::size_t j = 0; j < next.size(); ++j) {
    counts_[j] = after_[j];
    owners_[j] = afterOwners_[j];
  }
  config_ = c.to;
  countEnds(c, p);
}

// A counted group's node goes into slot `into`: the slot's node, or a node
// made by this change that the nodes meeting there share.
void Walker::joinNodes(std::int32_t node, std::size_t into) {
  if (node < 0) return;
  std::int32_t& owner = afterOwners_[into];
  if (owner < 0) {
    owner = node;
  } else if (nodes_->born[static_cast<std::size_t>(owner)] == change_) {
    nodes_->parent[static_cast<std::size_t>(node)] = owner;
  } else {
    const std::int32_t joined = nodes_->add(change_);
    nodes_->parent[static_cast<std::size_t>(owner)] = joined;
    nodes_->parent[static_cast<std::size_t>(node)] = joined;
    owner = joined;
  }
}

void Walker::spend(double steps, std::size_t p) {
  if (!budget_.spend(steps, p, total_)) return;
  std::size_t alive = 0;
  const std::vector<Slot>& slots = automaton_.config(config_);
  for (std::size_t j = 0; j < slots.size(); ++j)
    if (slots[j].state >= 0) alive = addSaturated(alive, slots[j].single ? 1 : counts_[j]);
  budget_.settle(p, total_, alive);
}

// The matches that end after byte p, once the counts are those after it;
// within lines, none ends on the CR of a CR LF.
void Walker::countEnds(const Automaton::Change& c, std::size_t p) {
  if (shape_.withinLines && bytes_[p] == '\r' && p + 1 < size_ && bytes_[p + 1] == '\n') return;
  if (ends_) *ends_ += c.matching.size();
  const std::vector<Slot>& next = automaton_.config(c.to);
  for (const std::int8_t j : c.matching) {
    const auto k = static_cast<std::size_t>(j);
    const bool single = next[k].single;
    total_ = addSaturated(total_, single ? 1 : counts_[k]);
    if (nodes_ && !single && owners_[k] >= 0) ++nodes_->visits[static_cast<std::size_t>(owners_[k])];
  }
}

// Walks `groups` over [from, to), adding a start wherever `starts` permits
// one; returns the matches that end on the way. With `nodes`, charges each
// match to its group's node and joins nodes where their groups meet. A
// byte that only moves the groups on costs one table look-up, whatever
// their number.
std::size_t walk(const Shape& shape, Automaton& automaton, std::string_view text, std::size_t from,
                 std::size_t to, Starts* starts, std::vector<Group>& groups, Nodes* nodes, NoteHook& hook,
                 Budget& budget, WorkWatch* watch, std::size_t* ends = nullptr) {
  Walker walker(shape, automaton, text, nodes, budget, ends);
  walker.run(from, to, starts, groups, hook, watch);
  return walker.total();
}

using KeyedGroups = std::vector<std::pair<std::string, std::size_t>>;

// The way of one start that comes into a piece in a given state: the
// matches it makes there and the states it leaves in, one start each. A
// group's way does not hang on its count, so a group of n starts makes n
// times the matches and leaves n starts in each of those states.
struct Passage {
  std::string key;
  std::size_t matches = 0;
  KeyedGroups leaves;
};

// One piece's own count, for the combine.
struct Piece {
  Automaton* automaton = nullptr;
  std::size_t begin = 0, end = 0;
  std::size_t total = 0;  // its starts' matches within it
  KeyedGroups out;        // its groups at its end
  std::vector<Note> notes;
  Nodes nodes;
  // The ways through this piece of the states the piece before hands on,
  // where they could be made within the budget.
  std::vector<Passage> passages;
};

// Walks `groups`, come in from before, through `piece` until each meets a
// noted group or the piece ends; returns their matches and adds the groups
// they leave in to `leaves`.
std::size_t walkThrough(const Shape& shape, Piece& piece, std::string_view text, std::vector<Group> groups,
                        const GroupCounter::Limits* limits, WorkWatch* watch, KeyedGroups& leaves) {
  Automaton& automaton = *piece.automaton;
  std::vector<Group> reached;
  Meeting meeting(piece.notes, piece.nodes, reached);
  Budget budget(limits, piece.begin);
  std::size_t total =
      walk(shape, automaton, text, piece.begin, piece.end, nullptr, groups, nullptr, meeting, budget, watch);
  total = addSaturated(total, meeting.total);
  for (const Group& g : groups) leaves.emplace_back(automaton.key(g.state), g.count);
  for (const Group& g : reached) leaves.emplace_back(automaton.key(g.state), g.count);
  return total;
}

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
KeyedGroups merged(KeyedGroups groups) {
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
  if (plan.hasCharacterSteps()) {
    auto classes = CharacterClasses::make(plan, tuning);
    if (!classes) return nullptr;
    auto counter = std::unique_ptr<GroupCounter>(new GroupCounter(nullptr));
    counter->classes_ = std::move(classes);
    return counter;
  }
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

namespace {

// One walk over the whole of `text` on this thread, with the starts
// `starts` permits.
std::size_t walkWhole(const Shape& shape, std::string_view text, const std::vector<StartRange>& starts,
                      const GroupCounter::Context& context) {
  Automaton automaton(shape);
  Starts permitted(starts);
  NoNotes none;
  Budget budget(context.limits, 0);
  std::vector<Group> groups;
  return walk(shape, automaton, text, 0, text.size(), &permitted, groups, nullptr, none, budget, context.watch);
}

// Past the configurations' tables: every group stepped on its own through
// the states' table, on one thread. A byte costs a look-up for each group
// alive, at most one for each state, whatever the matches.
std::size_t walkGroupByGroup(const Shape& shape, std::string_view text, const std::vector<StartRange>& starts,
                             const GroupCounter::Context& context) {
  Automaton automaton(shape);
  Starts permitted(starts);
  Budget budget(context.limits, 0);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t size = text.size();
  std::vector<std::pair<std::int32_t, std::size_t>> groups, next;  // state, starts
  std::vector<std::size_t> slotOf, madeAt;  // by state: its place in `next`, and the byte it was made for
  std::size_t total = 0;
  std::size_t nextWatch = kWatchBytes;
  for (std::size_t p = 0; p < size; ++p) {
    if (p >= nextWatch) {
      if (context.watch) context.watch->checkpoint();
      nextWatch = p + kWatchBytes;
    }
    if (groups.empty()) {
      const std::size_t start = permitted.next(p);
      if (start >= size) break;
      const std::size_t end = std::min(size, permitted.rangeEnd());
      p = findFirstIn(shape.firstBytes, bytes, start, end);
      if (p == end) {
        --p;
        continue;
      }
    }
    const unsigned c = shape.classOf[bytes[p]];
    next.clear();
    const auto add = [&](std::int32_t state, std::size_t count) {
      const std::int32_t to = automaton.step(state, c);
      if (to == kDead) return;
      const auto id = static_cast<std::size_t>(to);
      if (id >= slotOf.size()) {
        slotOf.resize(id + 1);
        madeAt.resize(id + 1, kNone);
      }
      if (madeAt[id] == p) {
        next[slotOf[id]].second = addSaturated(next[slotOf[id]].second, count);
        return;
      }
      madeAt[id] = p;
      slotOf[id] = next.size();
      next.emplace_back(to, count);
    };
    for (const auto& [state, count] : groups) add(state, count);
    if (permitted.permits(p)) add(kInitial, 1);
    if (budget.spend(kGroupStepWeight * static_cast<double>(groups.size() + 1), p, total)) {
      std::size_t alive = 0;
      for (const auto& group : groups) alive = addSaturated(alive, group.second);
      budget.settle(p, total, alive);
    }
    if (!shape.withinLines || !(bytes[p] == '\r' && p + 1 < size && bytes[p + 1] == '\n'))
      for (const auto& [state, count] : next)
        if (automaton.accepting(state)) total = addSaturated(total, count);
    groups.swap(next);
  }
  return total;
}

}  // namespace

double GroupCounter::projectedDensity(std::string_view text, std::size_t probeBytes, const Context& context,
                                      double around, double* stepsPerMatch, std::size_t wholeSize) const {
  if (classes_) return classes_->projectedDensity(text, probeBytes, context, around, stepsPerMatch);
  // The first stretch looked at, and the matches the probe must have seen
  // before it ends sooner: fewer say little (a start alive at the end of
  // 16 KiB of a page can make its guess 8,000 times too high).
  constexpr std::size_t kFirstStretch = std::size_t{64} << 10;
  constexpr std::size_t kTelling = 64;
  const Shape& shape = *shape_;
  const std::size_t size = wholeSize ? wholeSize : text.size();
  const std::size_t probe = std::min(text.size(), probeBytes);
  if (probe == 0) return 0;
  try {
    Automaton automaton(shape);
    const std::vector<StartRange> all{StartRange{}};
    Starts permitted(all);
    NoNotes none;
    Budget budget(context.limits, 0);
    std::vector<Group> groups;
    std::size_t matches = 0, ends = 0;
    for (std::size_t done = 0, stretch = kFirstStretch;; stretch *= 2) {
      const std::size_t to = std::min(probe, stretch);
      matches += walk(shape, automaton, text.substr(0, to), done, to, &permitted, groups, nullptr, none, budget,
                      context.watch, &ends);
      done = to;
      double alive = 0;
      for (const Group& g : groups) alive += static_cast<double>(g.count);
      // The matches so far go on at their pace; the starts alive at the end
      // of the probe, as many again for every such stretch, meet match ends
      // at the probe's pace: the square of the text.
      const double x = static_cast<double>(done), n = static_cast<double>(size);
      const double projected =
          static_cast<double>(matches) * n / x + (alive / x) * (static_cast<double>(ends) / x) * (n * n - x * x) / 2;
      const double density = projected / n;
      if (stepsPerMatch) *stepsPerMatch = budget.spent() / std::max(1.0, static_cast<double>(matches));
      if (done == probe) return density;
      if (around > 0 && matches >= kTelling && (density < around / 2 || density > around * 4)) return density;
    }
  } catch (const GiveUp&) {
    return 0;
  }
}

GroupCounter::GroupCounter(std::unique_ptr<const Shape> shape) : shape_(std::move(shape)) {}
GroupCounter::~GroupCounter() = default;

namespace {

// The matches of the starts `starts` permits, by the piece they lie in: the
// pieces begin at `bounds` (ascending) and the last one ends with the text.
// With `byPiece` false, one sum over them all (the groups of different
// pieces then go on as one where they meet). Each piece is walked on the
// threads, noting its groups; the groups each piece hands on then go
// through the pieces after it until they meet a noted group.
std::vector<std::size_t> countPieces(const Shape& shape, std::string_view text, const std::vector<std::size_t>& bounds,
                                     const std::vector<StartRange>& starts, bool byPiece,
                                     const GroupCounter::Context& context, const GroupCounter::Limits* limits) {
  const std::size_t size = text.size();
  const std::size_t pieces = bounds.size();
  AutomatonPool pool(shape);
  std::vector<Piece> results(pieces);
  const auto run = [&](std::size_t count, const std::function<void(std::size_t)>& job) {
    if (context.tasks) {
      context.tasks->run(count, job);
    } else {
      for (std::size_t k = 0; k < count; ++k) job(k);
    }
  };
  run(pieces, [&](std::size_t k) {
    Piece& piece = results[k];
    piece.automaton = pool.take();
    piece.begin = bounds[k];
    piece.end = k + 1 == pieces ? size : bounds[k + 1];
    std::vector<Group> groups;
    Starts permitted(starts);
    Noting noting(piece.begin, std::max<std::size_t>(1, shape.tuning.noteBytes), piece.nodes, piece.notes);
    Budget budget(limits, piece.begin);
    piece.total = walk(shape, *piece.automaton, text, piece.begin, piece.end, &permitted, groups, &piece.nodes,
                       noting, budget, context.watch);
    for (const Group& g : groups) {
      if (g.node >= 0) piece.nodes.last[static_cast<std::size_t>(g.node)] = g.state;
      piece.out.emplace_back(piece.automaton->key(g.state), g.count);
    }
    piece.nodes.finish();
    pool.give(piece.automaton);
  });

  // The states each piece hands on, walked through the next one alone on
  // the threads: mostly they are the states that come in, and the combine
  // only multiplies. Pieces that shared an automaton share a job.
  std::vector<Automaton*> automata;
  for (const Piece& piece : results)
    if (std::find(automata.begin(), automata.end(), piece.automaton) == automata.end())
      automata.push_back(piece.automaton);
  run(automata.size(), [&](std::size_t a) {
    for (std::size_t k = 1; k < pieces; ++k) {
      Piece& piece = results[k];
      if (piece.automaton != automata[a]) continue;
      for (const auto& [key, count] : results[k - 1].out) {
        Passage passage{key, 0, {}};
        try {
          passage.matches = walkThrough(shape, piece, text, {{piece.automaton->fromKey(key), 1, -1}}, limits,
                                        context.watch, passage.leaves);
        } catch (const GiveUp&) {
          continue;  // walked with its count in the combine instead
        }
        piece.passages.push_back(std::move(passage));
      }
    }
  });

  // The groups of each piece go through the pieces after it, in order: by
  // their passage where it was made, else walked until they meet a noted
  // group.
  std::vector<std::size_t> totals(byPiece ? pieces : 1, 0);
  std::vector<KeyedGroups> carried(totals.size());  // by the piece whose starts they hold
  for (std::size_t k = 0; k < pieces; ++k) {
    Piece& piece = results[k];
    const std::size_t own = byPiece ? k : 0;
    totals[own] = addSaturated(totals[own], piece.total);
    for (std::size_t j = 0; j < carried.size(); ++j) {
      if (carried[j].empty() || (byPiece && j >= k)) continue;
      KeyedGroups out;
      std::vector<Group> walked;
      for (const auto& group : carried[j]) {
        const auto& [key, count] = group;
        const auto passage = std::find_if(piece.passages.begin(), piece.passages.end(),
                                          [&](const Passage& p) { return p.key == group.first; });
        if (passage == piece.passages.end()) {
          walked.push_back({piece.automaton->fromKey(key), count, -1});
          continue;
        }
        totals[j] = addSaturated(totals[j], mulSaturated(count, passage->matches));
        for (const auto& [leaf, starts] : passage->leaves) out.emplace_back(leaf, mulSaturated(count, starts));
      }
      if (!walked.empty())
        totals[j] =
            addSaturated(totals[j], walkThrough(shape, piece, text, std::move(walked), limits, context.watch, out));
      carried[j] = std::move(out);
    }
    KeyedGroups& mine = carried[own];
    mine.insert(mine.end(), std::make_move_iterator(piece.out.begin()), std::make_move_iterator(piece.out.end()));
    mine = merged(std::move(mine));
  }
  return totals;
}

}  // namespace

std::optional<std::size_t> GroupCounter::count(std::string_view text, const std::vector<StartRange>& starts,
                                               const Context& context) const {
  if (classes_) return classes_->count(text, starts, context);
  const Shape& shape = *shape_;
  const std::size_t size = text.size();
  const Limits* limits = context.limits;
  try {
    const unsigned threads = context.tasks ? context.tasks->threads() : 1;
    const std::size_t pieces =
        threads <= 1 ? 1 : std::clamp<std::size_t>(size / std::max<std::size_t>(1, shape.tuning.pieceBytes), 1,
                                                   std::size_t{threads} * 4);
    std::size_t total = 0;
    if (pieces == 1) {
      total = walkWhole(shape, text, starts, context);
    } else {
      std::vector<std::size_t> bounds;
      for (std::size_t k = 0; k < pieces; ++k) bounds.push_back(k * (size / pieces));
      total = countPieces(shape, text, bounds, starts, false, context, limits)[0];
    }
    // Told once the count is made: one that gives up has counted nothing.
    if (context.startsDone) context.startsDone(startsWithin(starts, 0, size));
    return total;
  } catch (const GiveUp& past) {
    if (past.past != GiveUp::Past::configurations) return std::nullopt;
  }
  try {
    const std::size_t total = walkGroupByGroup(shape, text, starts, context);
    if (context.startsDone) context.startsDone(startsWithin(starts, 0, size));
    return total;
  } catch (const GiveUp&) {
    return std::nullopt;
  }
}

std::optional<std::vector<std::size_t>> GroupCounter::countEach(std::string_view text,
                                                                const std::vector<StartRange>& ranges,
                                                                const Context& context) const {
  if (classes_) return classes_->countEach(text, ranges, context);
  const Shape& shape = *shape_;
  const std::size_t size = text.size();
  const Limits* limits = context.limits;
  // A piece for each range and for each stretch between two of them.
  std::vector<std::size_t> bounds, pieceOf;
  constexpr std::size_t kEmpty = std::numeric_limits<std::size_t>::max();
  for (const StartRange& range : ranges) {
    if (range.begin >= std::min(range.end, size)) {
      pieceOf.push_back(kEmpty);
      continue;
    }
    if (bounds.empty() || bounds.back() != range.begin) bounds.push_back(range.begin);
    pieceOf.push_back(bounds.size() - 1);
    if (range.end < size) bounds.push_back(range.end);
  }
  if (bounds.empty()) return std::vector<std::size_t>(ranges.size(), 0);
  try {
    const std::vector<std::size_t> byPiece = countPieces(shape, text, bounds, ranges, true, context, limits);
    std::vector<std::size_t> counts;
    for (const std::size_t piece : pieceOf) counts.push_back(piece == kEmpty ? 0 : byPiece[piece]);
    if (context.startsDone) context.startsDone(startsWithin(ranges, 0, size));
    return counts;
  } catch (const GiveUp&) {
    return std::nullopt;
  }
}

}  // namespace gleaner::detail
