// Deterministic benchmark texts: the same bytes on every machine and run.
#pragma once

#include <cstddef>
#include <string>

namespace gleaner::bench {

// An HTML page of `size` bytes with CR LF line breaks, meta tags written in
// both cases among the other tags, some of them spanning a line break.
std::string htmlPage(std::size_t size);

// An HTML page of `size` bytes in which one tag in `every` is a meta tag.
std::string sparseHtmlPage(std::size_t size, std::size_t every);

// `size` bytes of lowercase words separated by single blanks.
std::string lowercaseWords(std::size_t size);

}  // namespace gleaner::bench
