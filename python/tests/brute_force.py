"""A slow, obvious matcher written from the pattern syntax, for comparison.

It understands what the random cases use: literals, "?", "*", classes with
"$n," and "!," prefixes, characters, "lo-hi" ranges of characters and "#n"
decimal codes. Tried lengths are every 1..len(text) from every start.
"""

CAPITALS = set(range(65, 91)) | set(range(192, 215)) | set(range(216, 223))


def fold(byte, case):
    if case == "exact":
        return byte
    if case == "ascii":
        return byte + 32 if 65 <= byte <= 90 else byte
    return byte + 32 if byte in CAPITALS else byte


def class_set(body):
    """(count, set) of a class body; count 1 for "?[", 0 or n for "*["."""
    count = None
    if body.startswith(b"$"):
        head, body = body.split(b",", 1)
        count = int(head[1:])
    negate = body.startswith(b"!,")
    if negate:
        body = body[2:]
    chars = set()
    for element in body.split(b","):
        if element.startswith(b"#"):
            chars.add(int(element[1:]) & 255)
        elif len(element) == 3 and element[1:2] == b"-":
            lo, hi = sorted((element[0], element[2]))
            chars.update(range(lo, hi + 1))
        else:
            chars.add(element[0])
    if negate:
        chars = set(range(256)) - chars
    return count, chars


def items(pattern):
    """The pattern as a list of (count, set); count 0 takes any number of bytes."""
    out, i = [], 0
    while i < len(pattern):
        byte = pattern[i]
        if byte in b"*?" and pattern[i + 1 : i + 2] == b"[":
            # The body ends at the last "]" before the next "*[" or "?[".
            nxt = [j for j in (pattern.find(b"*[", i + 2), pattern.find(b"?[", i + 2)) if j >= 0]
            end = pattern.rindex(b"]", i + 2, min(nxt) if nxt else len(pattern))
            count, chars = class_set(pattern[i + 2 : end])
            if byte == ord("?"):
                count = 1
            out.append((0 if count is None else count, chars))
            i = end + 1
        elif byte in b"*?":
            out.append((0 if byte == ord("*") else 1, set(range(256))))
            i += 1
        else:
            out.append((1, {byte}))
            i += 1
    return out


def find_all(pattern, text, case):
    """Every (offset, length), length >= 1, sorted, of `pattern` in `text` (bytes)."""
    plan = items(bytes(fold(b, case) for b in pattern))
    folded = bytes(fold(b, case) for b in text)
    if not plan:
        return []
    found = []
    for start in range(len(folded)):
        ends = {start}
        for count, chars in plan:
            reached = set()
            for p in ends:
                if count == 0:
                    q = p
                    reached.add(q)
                    while q < len(folded) and folded[q] in chars:
                        q += 1
                        reached.add(q)
                elif p + count <= len(folded) and all(b in chars for b in folded[p : p + count]):
                    reached.add(p + count)
            ends = reached
        found += [(start, end - start) for end in sorted(ends) if end > start]
    return found
