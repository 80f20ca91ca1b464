// Writes compiled items as the "Pattern definition" report.
#include "compile/PatternReport.h"

namespace gleaner::detail {

// The items of "a*" give "1. part: count: 1; chars: [#97]" and "2. part: count: multiple; chars:
// [#0..#255]".
std::string patternDefinition(std::span<const PatternItem> items) {
  std::string report = "Pattern definition\r\r";
  std::size_t number = 0;
  for (const PatternItem& item : items) {
    report += std::to_string(++number);
    report += ". part: ";
    if (item.count < 1) {
      report += "count: multiple; ";
    } else {
      report += "count: ";
      report += std::to_string(item.count);
      report += "; ";
    }
    report += "chars: ";
    // Reads chars and not codes, so characters from 256 up do not appear in the report.
    report += setToText(item.chars);
    report += '\r';
  }
  return report;
}

}  // namespace gleaner::detail
