// Built with nothing but the flags of `pkg-config --cflags --libs gleaner`:
// uses the Matcher, the one-off findAll and the component, so that both
// libraries must be on the link line.
#include <gleaner/UGleaner.h>

#include <iostream>

int main() {
  const gleaner::Matcher matcher("b?");
  for (const gleaner::Match& match : matcher.findAll("abcabc"))
    std::cout << match.offset << ";" << match.length << "\n";

  gleaner::TGleaner finder(nullptr);
  finder.writeText("xAx");
  finder.writePattern("a");
  gleaner::TMatchPos pos;
  std::cout << (finder.findFirst(pos) ? gleaner::TGleaner::matchKey(pos) : "none") << "\n";
  std::cout << gleaner::findAll("aaa", "a*").size() << "\n";
  return 0;
}
