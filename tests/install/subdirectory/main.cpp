// Prints the matches of the meta-tag pattern in a small page, through the
// component and through a Matcher.
#include <gleaner/UGleaner.h>

#include <iostream>

int main() {
  const char* page = "<head>\r\n<meta a=1>\r\n< META b>\r\n<\r\nmeta>\r\n</head>";
  gleaner::TGleaner finder(nullptr);
  finder.writeText(page);
  finder.writePattern("<*[ ,#13,#10]meta*[!,>]>");
  gleaner::TMatchPos pos;
  for (bool found = finder.findFirst(pos); found; found = finder.findNext(pos))
    std::cout << pos.position << ";" << pos.length << "\n";
  const gleaner::Matcher exact("<*[ ,#13,#10]meta*[!,>]>", /*caseSensitive=*/true);
  for (const gleaner::Match& m : exact.findAll(page)) std::cout << m.offset + 1 << ";" << m.length << "\n";
}
