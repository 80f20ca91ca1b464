// The output-linear engine: a backward pass marks, per step, the positions
// from which the rest of the pattern can still complete; the enumeration of
// each start then only enters such positions.
#pragma once

#include <memory>

#include "Engine.h"
#include "SpanEngine.h"

namespace gleaner::detail {

class LinearEngine final : public Engine {
 public:
  explicit LinearEngine(std::shared_ptr<const SearchPlan> plan);
  std::unique_ptr<const PreparedText> prepare(std::string_view text) const override;

 private:
  SpanEngine fallback_;
};

}  // namespace gleaner::detail
