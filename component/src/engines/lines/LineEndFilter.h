// Runs another engine over a plan whose steps take no LF, and drops each
// match that ends on the CR of a CR LF, so that CR LF is one line ending.
#pragma once

#include <memory>

#include "engines/Engine.h"

namespace gleaner::detail {

class LineEndFilter final : public Engine {
 public:
  // `inner` runs the same `plan`.
  LineEndFilter(std::shared_ptr<const SearchPlan> plan, std::unique_ptr<const Engine> inner);

  std::unique_ptr<const PreparedText> prepare(std::string_view text,
                                              const PrepareContext& context = {}) const override;

 private:
  std::unique_ptr<const Engine> inner_;
};

}  // namespace gleaner::detail
