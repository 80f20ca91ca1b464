# A user's script that annotates with the stub's generic types: mypy --strict
# passes on it, and it runs, so the annotations hold at run time too.
import dataclasses
import typing
from typing import Dict, List, Tuple

import gleaner

ByteMatcher = gleaner.Matcher[bytes]  # an alias, evaluated where it stands


def spans(matcher: gleaner.Matcher[str], text: str) -> List[str]:
    return [text[offset:offset + length] for offset, length in matcher.finditer(text)]


def pairs(matcher: ByteMatcher, text: bytes) -> gleaner.MatchIterator[Tuple[int, int]]:
    return matcher.finditer(text)


def tagged(rules: gleaner.MatcherSet[bytes], text: bytes) -> gleaner.SetMatchIterator[Tuple[int, int, int]]:
    return rules.finditer(text)


@dataclasses.dataclass(frozen=True)
class Rule:
    name: str
    matcher: gleaner.Matcher[bytes]


rules: Dict[str, gleaner.Matcher[bytes]] = {"digits": ByteMatcher(b"*[$2,0-9]")}
rule = Rule("words", gleaner.Matcher(b"a?c"))
assert spans(gleaner.Matcher("a?c"), "abcaxc") == ["abc", "axc"]
assert list(pairs(rule.matcher, b"abcaxc")) == [(0, 3), (3, 3)]
assert rules["digits"].count(b"2027") == 3
hints = typing.get_type_hints(spans)
assert hints["matcher"] == gleaner.Matcher[str]
assert typing.get_origin(hints["matcher"]) is gleaner.Matcher
assert typing.get_args(typing.get_type_hints(Rule)["matcher"]) == (bytes,)
assert list(tagged(gleaner.MatcherSet([b"a?c", b"c"]), b"abc")) == [(0, 3, 0), (2, 1, 1)]
assert typing.get_origin(typing.get_type_hints(tagged)["rules"]) is gleaner.MatcherSet
print("annotations hold")
