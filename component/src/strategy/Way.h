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
  // The text prepared by the chain's ways from the `from`th on.
  virtual std::unique_ptr<const PreparedText> prepareFrom(std::string_view text, const PrepareContext& context,
                                                          std::size_t from) const = 0;

 protected:
  ~ChainOfWays() = default;
};

// Where a try sends the starts it gives up during a run: the rest of the
// chain after it. Null for a sure way and a way run alone.
struct Handover {
  const ChainOfWays* chain = nullptr;
  std::size_t from = 0;
};

// The rest of the chain for one text, prepared once, by the first run that
// needs it; the runs that begin afterwards go there too. Kept inside a
// try's prepared text, which it must not outlive.
class RestOfChain {
 public:
  RestOfChain(Handover next, std::string_view text, const PrepareContext& context)
      : next_(next), text_(text), context_(context) {}
  const PreparedText& get() const;

 private:
  Handover next_;
  std::string_view text_;
  PrepareContext context_;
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
