"""The exceptions of gleaner; the extension module raises these."""


class PatternError(ValueError):
    """A pattern the compiler refuses.

    str(error) says where and why: "invalid pattern at offset 2: unterminated
    class". ``offset`` is the 0-based index in the pattern of the element
    refused (for a class, of its ``*`` or ``?``), or None when no element is at
    fault; ``reason`` is the why alone. ``index`` is, for a pattern of a
    MatcherSet, its 0-based index in the set's patterns ("invalid pattern
    patterns[1] at offset 2: ..."); None for a Matcher's pattern.
    """

    def __init__(self, message, offset=None, reason="", index=None):
        super().__init__(message)
        self.offset = offset
        self.reason = reason
        self.index = index


class TooManyMatches(RuntimeError):
    """A search that would hand out more matches than the Matcher's limit."""
