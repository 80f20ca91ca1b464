"""Ctrl-C ends every search: SIGINT sent from a timer thread while the main
thread searches a text far too large to finish (zero pages, no memory), so
the KeyboardInterrupt can only come from a search that was stopped; and the
timer thread runs at all only because the search released the GIL."""

import mmap
import os
import signal
import statistics
import threading
import time

import pytest

import gleaner

ENDLESS = 1 << 40  # a TiB of zeros: hours of searching


@pytest.fixture(scope="module")
def zeros():
    with mmap.mmap(-1, ENDLESS, flags=mmap.MAP_PRIVATE | mmap.MAP_ANONYMOUS, prot=mmap.PROT_READ) as text:
        yield text


def interrupt_soon():
    timer = threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    return timer


# Each search with a pattern it cannot finish on the TiB: "?" has a match at
# every byte; the lists take "?[!,#0]", which has none, since a list of a
# match at every byte passes the memory budget and is refused within
# moments, as it should be.
SEARCHES = {
    "count": (b"?", lambda m, t: m.count(t)),
    "find_all": (b"?[!,#0]", lambda m, t: m.find_all(t)),
    "find_all_arrays": (b"?[!,#0]", lambda m, t: m.find_all_arrays(t)),
    "finditer": (b"?", lambda m, t: sum(1 for _ in m.finditer(t))),
    "finditer after matches": (b"?", lambda m, t: next(x for x in m.finditer(t) if x[0] > ENDLESS // 2)),
}


# A set's searches go the same way; its first pattern finds nothing.
COMPILED = {"Matcher": lambda pattern: gleaner.Matcher(pattern),
            "MatcherSet": lambda pattern: gleaner.MatcherSet([b"#", pattern])}


@pytest.mark.skipif(threading.current_thread() is not threading.main_thread(), reason="signals go to the main thread")
@pytest.mark.parametrize("pattern, search", SEARCHES.values(), ids=SEARCHES.keys())
@pytest.mark.parametrize("compiled", COMPILED.values(), ids=COMPILED.keys())
def test_sigint_raises_keyboard_interrupt(zeros, compiled, pattern, search):
    matcher = compiled(pattern)
    timer = interrupt_soon()
    try:
        with pytest.raises(KeyboardInterrupt):
            search(matcher, zeros)
    finally:
        timer.cancel()
    # The stop was that search's alone: the Matcher is as it was.
    found = 3 if pattern == b"?" else 2
    assert matcher.count(b"a\0c") == (found if isinstance(matcher, gleaner.Matcher) else [0, found])


def test_a_search_on_another_thread_leaves_the_gil():
    # The last byte is written while another thread searches the text: that
    # search sees it only if the main thread could run meanwhile.
    text = bytearray(64 << 20)
    matcher = gleaner.Matcher(b"?[!,#0]")
    started, result = threading.Event(), []
    worker = threading.Thread(target=lambda: (started.set(), result.append(matcher.count(text))))
    worker.start()
    started.wait()
    text[-1] = 1
    worker.join()
    assert result == [1]


@pytest.mark.skipif(threading.current_thread() is not threading.main_thread(), reason="signals go to the main thread")
def test_sigint_is_seen_within_a_few_hundredths_of_a_second(zeros):
    # Signals sent at moments spread over 0.4 s, so that a watcher that
    # looked only every 0.4 s would leave a median wait of some 0.2 s; one
    # that looks every 0.04 s leaves a few hundredths, and the median keeps
    # a slow try on a loaded machine from failing the test.
    matcher = gleaner.Matcher(b"?")
    waits = []
    for k in range(7):
        sent = []

        def send():
            sent.append(time.monotonic())
            os.kill(os.getpid(), signal.SIGINT)

        timer = threading.Timer(0.1 + k * 0.4 / 7, send)
        timer.start()
        try:
            with pytest.raises(KeyboardInterrupt):
                matcher.count(zeros)
        finally:
            timer.cancel()
            timer.join()
        waits.append(time.monotonic() - sent[0])
    assert statistics.median(waits) < 0.15, waits
