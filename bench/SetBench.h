// Pattern sets against Hyperscan's multi-pattern scan and against their
// patterns searched one by one.
#pragma once

namespace gleaner::bench {

void registerSets();

}  // namespace gleaner::bench
