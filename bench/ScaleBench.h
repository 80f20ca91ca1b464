// Searches over texts of 16 MiB to 1 GiB, each run once or a few times in a
// child process with a time cap: growth with the text, lines, fixed runs,
// threads. Every row has a Hyperscan row beside it.
#pragma once

namespace gleaner::bench {
void registerScale();
}
