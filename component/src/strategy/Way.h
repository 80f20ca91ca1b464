// One way of searching a plan: a wrapper with one job over one engine. It
// says whether it can run on a text and what that would cost, and prepares
// the text when the planner picks it. Ways are made once per plan, from the
// rows of the engine table, over the parts they share.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "engines/Engine.h"
#include "engines/span/SpanEngine.h"
#include "plan/EngineTuning.h"
#include "plan/Program.h"
#include "strategy/Cost.h"

namespace gleaner::detail {

// What the ways of one plan share: the lowered program, the span engine
// over the same plan (which the windows use for small windows) and the
// tuning.
struct PlanParts {
  PlanParts(std::shared_ptr<const SearchPlan> plan, const EngineTuning& tuning)
      : program(*plan), span(plan), tuning(tuning) {}
  Program program;
  SpanEngine span;
  EngineTuning tuning;
};

// The planner's chain of ways, which a try hands over to.
class ChainOfWays {
 public:
  // The text prepared by the ways not in `tried` (a bit for each
  // EngineKind), ranked again for what the text has `shown`.
  virtual std::unique_ptr<const PreparedText> prepareFrom(std::string_view text, const PrepareContext& context,
                                                          const TextShape& shown, std::uint32_t tried) const = 0;

 protected:
  ~ChainOfWays() = default;
};

// Where a try sends the starts it gives up: the rest of the chain, the
// ways that have not run on this text. Null for a sure way and a way run
// alone. A try that gives up during its preparation writes what it
// measured into `shown`.
struct Handover {
  const ChainOfWays* chain = nullptr;
  std::uint32_t tried = 0;
  TextShape* shown = nullptr;
};

// The rest of the chain for one text, prepared once, by the first run that
// needs it, ranked again for what the first run that gave up measured (told
// before it asks); the runs that begin afterwards go there too. Kept inside
// a try's prepared text, which it must not outlive.
class RestOfChain {
 public:
  RestOfChain(Handover next, std::string_view text, const PrepareContext& context)
      : next_(next), text_(text), context_(context), shown_{text.size()} {}
  // What a run that gave up measured; the first told is kept.
  void tell(const TextShape& shown) const;
  const PreparedText& get() const;

 private:
  Handover next_;
  std::string_view text_;
  PrepareContext context_;
  mutable bool told_ = false;
  mutable TextShape shown_;
  mutable std::mutex preparing_;
  mutable std::atomic<const PreparedText*> ready_{nullptr};
  mutable std::unique_ptr<const PreparedText> prepared_;
};

enum class EngineKind : std::uint8_t;

class Way {
 public:
  virtual ~Way() = default;
  virtual EngineKind kind() const noexcept = 0;
  // Whether it can run on this text, and what it would cost there.
  virtual std::optional<Offer> offer(const TextShape& shape) const = 0;
  // Prepares `text` for runs over its starts. A try spends at most `bound`:
  // it returns null where its preparation found that it would pass it, and
  // hands the starts left in a run over to `next`. A sure way is given
  // kNoBound and no handover.
  virtual std::unique_ptr<const PreparedText> prepare(std::string_view text, const PrepareContext& context,
                                                      ScanCost bound, Handover next) const = 0;
  // For a caller that wants the first matches early: a short look that
  // needs no preparation of the whole text and hands the rest to `next`
  // once it has spent its slack, and before its first match at most
  // `bound`; null where the way has none.
  virtual std::unique_ptr<const PreparedText> prepareEarly(std::string_view, const PrepareContext&, ScanCost /*bound*/,
                                                           Handover) const {
    return nullptr;
  }
};

}  // namespace gleaner::detail
