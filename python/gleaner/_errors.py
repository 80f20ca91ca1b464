"""The exceptions of gleaner; the extension module raises these."""


class PatternError(ValueError):
    """A pattern the compiler refuses.

    str(error) is the library's message, ``offset`` the 0-based index in the
    pattern of the element refused (for a class, of its ``*`` or ``?``), or
    None when no element is at fault; ``reason`` says why in a few words.
    """

    def __init__(self, message, offset=None, reason=""):
        super().__init__(message)
        self.offset = offset
        self.reason = reason


class TooManyMatches(RuntimeError):
    """A search that would hand out more matches than the Matcher's limit."""
