"""The exceptions of gleaner; the extension module raises these."""


class PatternError(ValueError):
    """A pattern the compiler refuses.

    str(error) says where and why: "invalid pattern at offset 2: unterminated
    class". ``offset`` is the 0-based index in the pattern of the element
    refused (for a class, of its ``*`` or ``?``), or None when no element is at
    fault; ``reason`` is the why alone.
    """

    def __init__(self, message, offset=None, reason=""):
        super().__init__(message)
        self.offset = offset
        self.reason = reason


class TooManyMatches(RuntimeError):
    """A search that would hand out more matches than the Matcher's limit."""
