// No step takes LF, so of the lengths one start reports only the longest can
// end on a CR that LF follows: every shorter match is followed by a byte of
// the longest one. Trimming that one length keeps the receiver's order.
#include "engines/lines/LineEndFilter.h"

namespace gleaner::detail {
namespace {

class TrimmingReceiver final : public MatchReceiver {
 public:
  TrimmingReceiver(std::string_view text, MatchReceiver& out) : text_(text), out_(out) {}

  bool onMatches(std::size_t offset, std::size_t first, std::size_t last) override {
    const std::size_t end = offset + last;  // the byte after the longest match
    if (end < text_.size() && text_[end] == '\n' && text_[end - 1] == '\r') {
      if (last == first) return true;
      --last;
    }
    return out_.onMatches(offset, first, last);
  }
  void checkpoint() override { out_.checkpoint(); }

 private:
  std::string_view text_;
  MatchReceiver& out_;
};

class LineEndText final : public PreparedText {
 public:
  LineEndText(std::string_view text, std::unique_ptr<const PreparedText> inner)
      : text_(text), inner_(std::move(inner)) {}

  void run(MatchReceiver& receiver, StartRange starts) const override {
    TrimmingReceiver filter(text_, receiver);
    inner_->run(filter, starts);
  }

 private:
  std::string_view text_;
  std::unique_ptr<const PreparedText> inner_;
};

}  // namespace

LineEndFilter::LineEndFilter(std::shared_ptr<const SearchPlan> plan, std::unique_ptr<const Engine> inner)
    : Engine(std::move(plan)), inner_(std::move(inner)) {}

std::unique_ptr<const PreparedText> LineEndFilter::prepare(std::string_view text,
                                                           const PrepareContext& context) const {
  return std::make_unique<LineEndText>(text, inner_->prepare(text, context));
}

}  // namespace gleaner::detail
