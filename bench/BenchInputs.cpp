// Generators for the benchmark texts, driven by a fixed-seed LCG.
#include "BenchInputs.h"

#include <cstdint>
#include <iterator>

#include "SeededRandom.h"

namespace gleaner::bench {
namespace {

using Random = testing::SeededRandom;

const char* const kWords[] = {
    "the",   "there",  "other", "that",   "this",    "they",  "then",  "with",   "and",
    "a",     "about",  "cache", "active", "search",  "match", "every", "pattern", "text",
    "page",  "thread", "where", "whether", "mouth",  "theme", "those", "bathe",  "clothe",
    "of",    "in",     "to",    "is",     "was",     "for",   "on",    "are",    "as",
    "his",   "at",     "be",    "from",   "or",      "one",   "had",   "by",     "word",
    "but",   "not",    "what",  "all",    "were",    "we",    "when",  "your",   "can",
    "said",  "use",    "each",  "which",  "she",     "do",    "how",   "their",  "if",
    "will",  "up",     "out",   "many",   "some",    "so",    "these", "would",  "make"};

std::string words(Random& random, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += ' ';
    out += kWords[random.below(std::size(kWords))];
  }
  return out;
}

// One section of the page; about one in three holds a meta tag.
std::string section(Random& random) {
  static const char* const kMeta[] = {
      "<meta name=\"description\" content=\"",
      "<META NAME=\"keywords\" CONTENT=\"",
      "<meta\r\n  property=\"og:title\" content=\"",
      "<\r\nmeta http-equiv=\"refresh\" content=\"",
      "< Meta charset=\"",
  };
  std::string out;
  switch (random.below(6)) {
    case 0:
      out += "<div class=\"note\">\r\n";
      break;
    case 1:
      out += std::string(kMeta[random.below(std::size(kMeta))]) + words(random, 3) + "\">\r\n";
      break;
    case 2:
      out += "<a href=\"/" + words(random, 1) + ".html\">" + words(random, 2) + "</a>\r\n";
      break;
    default:
      break;
  }
  out += "<p>" + words(random, 8 + random.below(16)) + "</p>\r\n";
  if (random.below(4) == 0) out += "<img src=\"pic.png\" alt=\"" + words(random, 2) + "\">\r\n";
  if (random.below(8) == 0) out += "<meta name=\"x\" content=\"y\">\r\n";
  return out;
}

}  // namespace

std::string htmlPage(std::size_t size) {
  Random random(1);
  std::string page =
      "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<title>Sample</title>\r\n"
      "<meta charset=\"windows-1252\">\r\n</head>\r\n<body>\r\n";
  const std::string tail = "</body>\r\n</html>\r\n";
  while (page.size() + tail.size() < size) page += section(random);
  page.resize(size - tail.size());
  return page + tail;
}

std::string sparseHtmlPage(std::size_t size, std::size_t every) {
  Random random(3);
  static const char* const kTags[] = {"<p>", "</p>", "<div class=\"note\">", "</div>", "<br>",
                                      "<a href=\"/page.html\">", "</a>", "<img src=\"pic.png\">"};
  std::string page = "<!DOCTYPE html>\r\n<html>\r\n<body>\r\n";
  const std::string tail = "</body>\r\n</html>\r\n";
  for (std::size_t tag = 1; page.size() + tail.size() < size; ++tag) {
    page += tag % every == 0 ? "<meta name=\"x\" content=\"y\">" : kTags[random.below(std::size(kTags))];
    page += words(random, 1 + random.below(6));
    if (random.below(8) == 0) page += "\r\n";
  }
  page.resize(size - tail.size());
  return page + tail;
}

std::string lowercaseWords(std::size_t size) {
  Random random(2);
  std::string out;
  while (out.size() < size) {
    out += kWords[random.below(std::size(kWords))];
    out += ' ';
  }
  out.resize(size);
  return out;
}

}  // namespace gleaner::bench
