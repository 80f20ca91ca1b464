"""What Matcher and MatcherSet share as immutable values: their options' properties,
equality and hash by their arguments, a repr that evaluates back, pickle, copy, and
Name[str]/Name[bytes] at run time."""

import types


class ImmutableValue:
    """A value class over its arguments. A subclass keeps __slots__ with _case, _limit,
    _threads and _text among them, and defines _key() (what equality and hash compare),
    _first() (its first argument, as repr shows it) and _rebuild (the function pickle
    calls with the first argument and the options)."""

    __slots__ = ()

    # The options, as given.
    @property
    def case(self):
        """ "exact", "latin1", "ascii" or "unicode"."""
        return self._case

    @property
    def text(self):
        """ "bytes" or "utf8" for bytes patterns as given (None: "bytes"); None for str ones."""
        return self._text

    @property
    def limit(self):
        """The most matches one search hands out (of all the patterns of a set), or None."""
        return self._limit

    @property
    def threads(self):
        """Threads one search uses, as given; 0 lets the library take one per CPU, and it
        takes at most 4 a CPU."""
        return self._threads

    @classmethod
    def _value_type(cls):
        # The class that named this one its base: Matcher, not a user's subclass.
        return next(k for k in cls.__mro__ if ImmutableValue in k.__bases__)

    # Name[str] and Name[bytes], as the stub types them, also where an annotation is
    # evaluated at run time: a def's, a dataclass field's, typing.get_type_hints, an
    # alias at module level.
    def __class_getitem__(cls, item):
        # typing re-subscripts with the arguments as a tuple: Matcher[(str,)].
        items = item if isinstance(item, tuple) else (item,)
        name = f"gleaner.{cls._value_type().__name__}[...]"
        if len(items) != 1:
            raise TypeError(f"{name} takes one type, str or bytes")
        if isinstance(items[0], type) and items[0] not in (str, bytes):
            raise TypeError(f"{name} takes str or bytes, not {items[0].__name__}")
        return types.GenericAlias(cls, item)

    def __eq__(self, other):
        if not isinstance(other, self._value_type()):
            return NotImplemented
        return self._key() == other._key()

    def __hash__(self):
        return hash(self._key())

    def __repr__(self):
        text = "" if self._text is None else f", text={self._text!r}"
        return (f"gleaner.{self._value_type().__name__}({self._first()!r}, case={self._case!r}, "
                f"limit={self._limit!r}, threads={self._threads!r}{text})")

    def __reduce__(self):
        return (type(self)._rebuild, (self._first(), self._case, self._limit, self._threads, self._text))

    # Immutable: a copy may be the value itself, as with re's patterns.
    def __copy__(self):
        return self

    def __deepcopy__(self, memo):
        return self

    def __setattr__(self, name, value):
        if hasattr(self, "_threads"):
            raise AttributeError(f"gleaner.{self._value_type().__name__} is immutable: cannot set {name}")
        object.__setattr__(self, name, value)
