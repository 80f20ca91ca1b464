// TPattern owns the items of a compiled pattern text; TPatternPart is one item.
#include <memory>

#include "compile/ElementCompiler.h"
#include "compile/PatternReport.h"
#include "gleaner/UGleaner.h"

namespace gleaner {

void TPatternPart::create(std::string_view text, std::int32_t& patternPos) {
  const detail::PatternItem item = detail::compileElement(text, patternPos);
  count = item.count;
  chars = item.chars;
}

TPattern::TPattern(TComponent* owner) : TComponent(owner) {}

TPattern::~TPattern() { clear(); }

void TPattern::clear() noexcept {
  for (TPatternPart* part : parts_) delete part;
  parts_.clear();
}

void TPattern::parse(std::string_view text) {
  clear();
  detail::forEachElement(text, [&](std::int32_t& patternPos) { addPart(text, patternPos); });
}

void TPattern::addPart(std::string_view text, std::int32_t& patternPos) {
  // Owned from birth: if create throws, deleting it here is all the cleanup.
  auto part = std::make_unique<TPatternPart>(this);
  part->create(text, patternPos);
  parts_.push_back(part.get());
  part.release();
}

std::string TPattern::definition() const { return detail::patternDefinition(detail::itemsOf(*this)); }

std::vector<detail::PatternItem> detail::itemsOf(const TPattern& pattern) {
  std::vector<PatternItem> items;
  items.reserve(pattern.parts().size());
  for (const TPatternPart* part : pattern.parts()) items.push_back({part->count, part->chars});
  return items;
}

void TPattern::showDefinition() const { showInformation(definition()); }

}  // namespace gleaner
