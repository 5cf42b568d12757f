"""Renders from several Python threads at once: the interpreter lock is released."""

from __future__ import annotations

import threading
from concurrent.futures import ThreadPoolExecutor

import tessmark

MARKUP = '<?xml version="1.0"?><body style="B"><intstgxml stream="s" select="/r/v"/> #<intstgxml stream="n" select="/n"/></body>'


def test_concurrent_renders_give_each_its_own_result():
    def render(i: int) -> str:
        return tessmark.render(MARKUP, data={"s": "<r><v>v</v></r>", "n": "<n>%d</n>" % i}).text

    with ThreadPoolExecutor(max_workers=8) as pool:
        results = list(pool.map(render, range(400)))
    assert results == ["v #%d\n" % i for i in range(400)]


def test_a_render_lets_other_threads_run():
    # A large render holds the module for a while; a thread that only needs
    # the interpreter keeps counting meanwhile.
    markup = '<?xml version="1.0"?><body>' + "<u>" * 60 + "x" * 100_000 + "</u>" * 60 + "</body>"
    stop = threading.Event()
    ticks = []

    def count() -> None:
        while not stop.is_set():
            ticks.append(1)

    counter = threading.Thread(target=count)
    counter.start()
    try:
        before = len(ticks)
        tessmark.render(markup)
        during = len(ticks) - before
    finally:
        stop.set()
        counter.join()
    assert during > 0
