// The benchmarks of one search over several threads.
#pragma once

namespace gleaner::bench {
void registerThreads();
}
