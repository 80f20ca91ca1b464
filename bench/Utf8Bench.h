// The UTF-8 mode against bytes mode on the same bytes, and Unicode case
// against exact: 16 MiB of UTF-8 words, a tenth of the characters beyond ASCII.
#pragma once

namespace gleaner::bench {
void registerUtf8();
}
