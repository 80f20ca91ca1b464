// Generators for the benchmark texts, driven by a fixed-seed LCG.
#include "BenchInputs.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "SeededRandom.h"

namespace gleaner::bench {
namespace {

using Random = testing::SeededRandom;

// Draws index this table, so adding, removing or reordering a word changes the bytes of the texts
// built from it.
const char* const kWords[] = {
    "the",   "there",  "other", "that",   "this",    "they",  "then",  "with",   "and",
    "a",     "about",  "cache", "active", "search",  "match", "every", "pattern", "text",
    "page",  "thread", "where", "whether", "mouth",  "theme", "those", "bathe",  "clothe",
    "of",    "in",     "to",    "is",     "was",     "for",   "on",    "are",    "as",
    "his",   "at",     "be",    "from",   "or",      "one",   "had",   "by",     "word",
    "but",   "not",    "what",  "all",    "were",    "we",    "when",  "your",   "can",
    "said",  "use",    "each",  "which",  "she",     "do",    "how",   "their",  "if",
    "will",  "up",     "out",   "many",   "some",    "so",    "these", "would",  "make"};

// Takes one draw per word and puts blanks only between words, so a count of 0 gives an empty
// string without touching the generator.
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
  // Each entry stops inside an open attribute value; the code that picks one adds the words and
  // the closing quote and bracket.
  static const char* const kMeta[] = {
      "<meta name=\"description\" content=\"",
      "<META NAME=\"keywords\" CONTENT=\"",
      "<meta\r\n  property=\"og:title\" content=\"",
      "<\r\nmeta http-equiv=\"refresh\" content=\"",
      "< Meta charset=\"",
  };
  std::string out;
  // Draws 3 to 5 add nothing, so half of the sections start straight with the paragraph below.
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
  // The length is drawn before the words themselves: 8 to 23 of them.
  out += "<p>" + words(random, 8 + random.below(16)) + "</p>\r\n";
  if (random.below(4) == 0) out += "<img src=\"pic.png\" alt=\"" + words(random, 2) + "\">\r\n";
  if (random.below(8) == 0) out += "<meta name=\"x\" content=\"y\">\r\n";
  return out;
}

}  // namespace

// The generator is local and starts from a fixed seed, so the page does not depend on which other
// texts were made before it.
std::string htmlPage(std::size_t size) {
  Random random(1);
  std::string page =
      "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<title>Sample</title>\r\n"
      "<meta charset=\"windows-1252\">\r\n</head>\r\n<body>\r\n";
  const std::string tail = "</body>\r\n</html>\r\n";
  while (page.size() + tail.size() < size) page += section(random);
  // The loop stops once page and tail together reach the size, so this cuts the surplus of the
  // last section, perhaps in the middle of a tag, and leaves exactly the room the closing tags
  // need. The size has to be at least the 18 bytes of the tail, as the subtraction is unsigned.
  page.resize(size - tail.size());
  return page + tail;
}

std::string sparseHtmlPage(std::size_t size, std::size_t every) {
  Random random(3);
  static const char* const kTags[] = {"<p>", "</p>", "<div class=\"note\">", "</div>", "<br>",
                                      "<a href=\"/page.html\">", "</a>", "<img src=\"pic.png\">"};
  std::string page = "<!DOCTYPE html>\r\n<html>\r\n<body>\r\n";
  const std::string tail = "</body>\r\n</html>\r\n";
  // Counting from 1 puts the first meta tag at tag number `every`, not at the start: with 10000
  // the meta tags are number 10000, 20000 and so on. `every` is a divisor and must not be 0.
  for (std::size_t tag = 1; page.size() + tail.size() < size; ++tag) {
    // A meta tag takes no draw, so the random sequence shifts there, and pages made with different
    // values of `every` differ in more than their meta tags.
    page += tag % every == 0 ? "<meta name=\"x\" content=\"y\">" : kTags[random.below(std::size(kTags))];
    page += words(random, 1 + random.below(6));
    // Only about one tag in eight ends a line, which gives long lines of uneven length.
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
  // The loop overshoots by up to one word and its blank; the cut may leave a partial word at the
  // end.
  out.resize(size);
  return out;
}

}  // namespace gleaner::bench

namespace gleaner::bench {
namespace {

// Padding of the pages' bodies and the logs' lines; none holds "meta",
// "error" or "timeout".
const char* const kFiller[] = {"request", "served", "from", "cache", "in", "the", "user", "session",
                               "opened", "closed", "queue", "worker", "started", "done", "with",
                               "status", "ok", "retry", "later", "page", "item", "list", "sent"};

// Works as words() does, but on kFiller, so that the searched words come only from where a caller
// plants them.
std::string fillerWords(Random& random, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += ' ';
    out += kFiller[random.below(std::size(kFiller))];
  }
  return out;
}

std::string onePage(Random& random, std::size_t number) {
  // One statement a draw, so that the order of the draws is fixed.
  std::string page = "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<title>Page " + std::to_string(number) +
                     "</title>\r\n<meta charset=\"utf-8\">\r\n"
                     "<meta name=\"viewport\" content=\"width=device-width\">\r\n<META NAME=\"description\" CONTENT=\"";
  page += fillerWords(random, 4);
  page += "\">\r\n<meta\r\n  property=\"og:title\" content=\"";
  page += fillerWords(random, 3);
  page += "\">\r\n<meta name=\"keywords\" content=\"";
  page += fillerWords(random, 5);
  page += "\">\r\n</head>\r\n<body>\r\n";
  // Each round adds one near-miss paragraph and then filler, which spaces the near misses evenly
  // instead of leaving them to chance.
  for (int kib = 0; kib < 8; ++kib) {
    // Taken before the near-miss paragraph is added, so that paragraph counts towards the KiB. A
    // round overshoots by less than one filler paragraph.
    const std::size_t end = page.size() + 1024;
    page += "<p>the metadata of the <metal> list, <b>meta</b> sent</p>\r\n";
    while (page.size() < end) {
      const std::size_t count = 6 + random.below(10);
      page += "<p>" + fillerWords(random, count) + "</p>\r\n";
    }
  }
  return page + "</body>\r\n</html>\r\n";
}

}  // namespace

std::string installedHtmlPages(std::size_t size) {
  namespace fs = std::filesystem;
  std::vector<fs::path> paths;
  std::error_code error;
  const fs::path root = "/usr/share/doc";
  // With an error code in place of exceptions, a missing directory gives an empty walk, and a
  // failing step ends it with the paths found so far.
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const std::string extension = it->path().extension().string();
    // An error from is_regular_file only leaves out this entry, since increment(error) sets the
    // code anew before the loop tests it.
    if ((extension == ".html" || extension == ".htm") && it->is_regular_file(error)) paths.push_back(it->path());
  }
  // A directory walk has no specified order; sorting keeps the text the same between runs on one
  // machine.
  std::sort(paths.begin(), paths.end());
  std::string pages;
  for (const fs::path& path : paths) {
    if (pages.size() >= size) break;
    std::ifstream in(path, std::ios::binary);
    // A new stream for each file matters: inserting an empty or unreadable file sets the stream's
    // fail bit, which would block the files after it.
    std::ostringstream bytes;
    bytes << in.rdbuf();
    pages += bytes.str();
  }
  // Without this return the loop below would never end, as copying from an empty string adds
  // nothing. Otherwise each round doubles the text up to the size: 3 bytes grow to 6 and then,
  // with 4 more, to 10.
  if (pages.empty()) return pages;
  while (pages.size() < size) pages += pages.substr(0, size - pages.size());
  pages.resize(size);
  return pages;
}

std::string pagesWithHeads(std::size_t size) {
  Random random(5);
  std::string text;
  for (std::size_t number = 1; text.size() < size; ++number) text += onePage(random, number);
  // The last page is cut wherever the size falls, so the text may end inside a tag.
  text.resize(size);
  return text;
}

char englishLetter(testing::SeededRandom& random) {
  // Letter frequencies of English text, per ten thousand letters.
  static const int kPerTenThousand[26] = {817, 149, 278, 425, 1270, 223, 202, 609, 697, 15, 77, 403, 241,
                                          675, 751, 193, 10,  599, 633, 906, 276, 98,  236, 15,  197, 7};
  // Walks the table, taking off each letter's share until the pick falls within one. A pick of
  // 1000 less 817 for a is 183, less 149 for b is 34, which is below 278 and gives c. The bound of
  // 25 keeps the index in the table and leaves the remaining picks to z.
  int pick = static_cast<int>(random.below(10000));
  int letter = 0;
  while (letter < 25 && pick >= kPerTenThousand[letter]) pick -= kPerTenThousand[letter++];
  return static_cast<char>('a' + letter);
}

std::string englishWords(std::size_t size) {
  Random random(6);
  std::string out;
  while (out.size() < size) {
    // Gives 1 to 8 letters. Adding two draws favours the middle: 4 of the 20 pairs give length 4
    // and another 4 give length 5, but only one gives 8.
    const std::size_t letters = 1 + random.below(4) + random.below(5);
    for (std::size_t i = 0; i < letters; ++i) out += englishLetter(random);
    out += ' ';
  }
  out.resize(size);
  return out;
}

std::string LogText::next(std::size_t bytes) {
  // INFO stands three times to take about three lines in five; the names are padded to five
  // characters so that the text after them lines up.
  static const char* const kLevels[] = {"INFO ", "INFO ", "INFO ", "DEBUG", "WARN "};
  std::string out;
  while (out.size() < bytes) {
    // The clock moves one second per line and is kept between calls, so a later call goes on where
    // the last one stopped.
    ++second_;
    char stamp[32];
    // The day wraps after 28, so it stays valid however long the log gets. Second 90061 gives day
    // 02 and 01:01:01.
    std::snprintf(stamp, sizeof stamp, "2026-12-%02zu %02zu:%02zu:%02zu.%03zu ", 1 + second_ / 86400 % 28,
                  second_ / 3600 % 24, second_ / 60 % 60, second_ % 60, random_.below(1000));
    out += stamp;
    out += kLevels[random_.below(std::size(kLevels))];
    out += ' ' + fillerWords(random_, 3 + random_.below(6));
    // The filler holds neither searched word, so these two draws alone decide which lines match.
    // They are independent, and one line can hold both.
    if (random_.below(500) == 0) out += " error in " + fillerWords(random_, 1);
    if (random_.below(700) == 0) out += " timeout after " + std::to_string(random_.below(60)) + " s";
    out += '\n';
  }
  return out;
}

std::string logText(std::size_t size) {
  LogText log;
  std::string text = log.next(size);
  // next() ends on a whole line; this cut may leave the last one partial.
  text.resize(size);
  return text;
}

std::string literalAwayFromSamples(std::size_t size) {
  Random random(7);
  std::string text(size, 'a');
  // The background stops at d, so each e in the text comes from the planting below.
  for (char& c : text) c = static_cast<char>('a' + random.below(4));
  const std::size_t sixteenth = size / 16;
  // Steps of 8 to 23 bytes keep the pairs apart, and the bound keeps the second byte of a pair
  // inside the text.
  for (std::size_t at = 0; at + 2 <= size; at += 8 + random.below(16)) {
    // A text under 16 bytes has no sixteenths; it counts as part 0 throughout and gets no pair.
    const std::size_t part = sixteenth ? at / sixteenth : 0;
    // The part can exceed 15 when the size is no multiple of 16: at size 100 a sixteenth is 6
    // bytes, and position 97 falls in part 16.
    if (part == 0 || part == 7 || part == 8 || part >= 15) continue;
    text[at] = text[at + 1] = 'e';
  }
  return text;
}

std::string randomAB(std::size_t size, std::uint64_t seed) {
  Random random(seed);
  std::string text(size, 'a');
  for (char& c : text) c = static_cast<char>('a' + random.below(2));
  return text;
}

std::string randomLetters(std::size_t size, unsigned letters, std::uint64_t seed) {
  Random random(seed);
  std::string text(size, 'a');
  // `letters` has to lie between 1 and 26 for the result to stay within a-z.
  for (char& c : text) c = static_cast<char>('a' + random.below(letters));
  return text;
}

std::string mostlyA(std::size_t size) {
  Random random(8);
  std::string text(size, 'a');
  for (char& c : text)
    if (random.below(20) == 0) c = 'b';
  return text;
}

std::string ninetyPercentA(std::size_t size) {
  Random random(25);
  std::string text(size, 'a');
  for (char& c : text)
    if (random.below(10) == 0) c = 'b';
  return text;
}

std::string aThenBc(std::size_t size) {
  // The length is always odd, so an even size comes out one byte short: 6 gives "abcbc", 7 gives
  // "abcbcbc".
  std::string text = "a";
  while (text.size() + 2 <= size) text += "bc";
  return text;
}

std::string shortLines(std::size_t size) {
  Random random(9);
  std::string text;
  while (text.size() < size) {
    const std::size_t length = 3 + random.below(17);
    // About one character in six is a blank, at any place in the line, so blanks can lead a line
    // or stand side by side.
    for (std::size_t i = 0; i < length; ++i) text += random.below(6) ? static_cast<char>('a' + random.below(26)) : ' ';
    text += '\n';
  }
  text.resize(size);
  return text;
}

std::string runOfAWithOneB(std::size_t size) {
  std::string text(size, 'a');
  // The test keeps an empty text from being indexed. For an even size the b stands just right of
  // the middle: index 2 of 4.
  if (size) text[size / 2] = 'b';
  return text;
}

}  // namespace gleaner::bench
