#!/usr/bin/python3
"""The Python package beside the ways a Python user merges today, on W5's data.

Rows (records/s, medians of --repeat runs):
  - tessmark.merge from Python, over the records file and over dicts, on 1
    thread and on every core, beside the command-line merge on the same file;
  - the loop a Python user writes today: each record's documents parsed with
    lxml (or ElementTree), the values picked out with XPath, a Jinja2 template;
  - xsltproc with W5's stylesheet over the same file;
  - tessmark.dask.merge on a LocalCluster of 1, 2 and 4 worker processes;
and the time tessmark.render adds over the same resolution run from C++.

  PYTHONPATH=build/release/python python/bench/bench_python.py \\
      --cli build/release/tessmark [--records N] [--repeat R]
"""

from __future__ import annotations

import argparse
import importlib.util
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

import tessmark

ROOT = pathlib.Path(__file__).resolve().parents[2]


def load_w5():
    """W5's records and stylesheet, so that every row runs on the same data."""
    spec = importlib.util.spec_from_file_location("w5", ROOT / "bench" / "W5Merge.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def streams_of(record_text: str) -> dict:
    """A <record> element's streams as the mapping tessmark.merge takes."""
    import xml.etree.ElementTree as ET

    return {
        stream.get("name"): [ET.tostring(child, encoding="unicode") for child in stream]
        for stream in ET.fromstring(record_text)
    }


def record_dict(n: int) -> dict:
    """Record n of W5's file as a mapping."""
    return streams_of(W5.record(n))


JINJA_TEMPLATE = """Harbour Lane Books
Letter letter.xml, printed today
Dear {{ name }},
thank you for order {{ number }} ({{ titles | join('') }}), placed on {{ placed }}. It left us with tracking code {{ tracking or '(not yet shipped)' }}.
Your customer number is {{ id }}. We will write to {{ email }} and ring {{ phone or 'the number on your order' }}. Fax: {{ fax or ' ' }}(none on file)
Prices include VAT & delivery <within the UK>.
We are really glad to have you with us.
Yours, the Harbour Lane team
"""


def jinja_loop(records):
    """What a Python user writes today: parse, pick values with XPath, render."""
    import jinja2
    from lxml import etree

    def strings(documents, path):
        return [
            value if isinstance(value, str) else "".join(value.itertext())
            for document in documents
            for value in document.xpath(path)
        ]

    def first(documents, path):
        for document in documents:
            found = strings([document], path)
            if found:
                return " ".join(found)
        return ""

    template = jinja2.Environment(autoescape=False).from_string(JINJA_TEMPLATE)
    out = []
    for record in records:
        customer = [etree.fromstring(text) for text in record["customer"]]
        orders = [etree.fromstring(text) for text in record["orders"]]
        out.append(
            template.render(
                name=first(customer, "/customer/name"),
                id=first(customer, "/customer/@id"),
                email=first(customer, "/customer/email/@address"),
                phone=first(customer, "/customer/phone"),
                fax=first(customer, "/customer/fax"),
                number=first(orders, "/order/@number"),
                titles=strings(orders, "/order/item/title"),
                placed=first(orders, "/order/placed"),
                tracking=first(orders, "/shipment/tracking"),
            )
        )
    return len(out)


def median_rate(count: int, run, repeat: int) -> float:
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return count / statistics.median(times)


def consume(documents) -> int:
    return sum(1 for _ in documents)


def dask_rate(workers: int, count: int, template: str, repeat: int) -> float:
    import dask.bag as db
    import distributed

    import tessmark.dask

    with distributed.LocalCluster(
        n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None
    ) as cluster, distributed.Client(cluster) as client:
        client.wait_for_workers(workers)

        def run():
            # Records are made on the workers, as a real job reads its shard
            # there; only a number per document comes back.
            make = W5.record  # a plain function: it travels to the workers by value
            bag = db.from_sequence(range(1, count + 1), npartitions=8 * workers).map(
                lambda n: streams_of(make(n))
            )
            total = tessmark.dask.merge(bag, template).map(lambda d: len(d.calls)).count()
            assert total.compute() == count

        run()  # warm: the workers import tessmark and load the module
        return median_rate(count, run, repeat)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True, help="the tessmark executable")
    parser.add_argument("--records", type=int, default=100_000)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--xsltproc", default="xsltproc")
    parser.add_argument("--no-dask", action="store_true")
    args = parser.parse_args()
    cores = os.cpu_count() or 1
    letter = (ROOT / "examples" / "letter.xml").read_text(encoding="utf-8")
    rows = []

    with tempfile.TemporaryDirectory(prefix="tessmark-py-bench-") as folder:
        records_path = os.path.join(folder, "records.xml")
        W5.write_records(records_path, 1, args.records)
        stylesheet = os.path.join(folder, "letter.xsl")
        pathlib.Path(stylesheet).write_text(W5.STYLESHEET, encoding="utf-8")
        dicts = [record_dict(n) for n in range(1, args.records + 1)]
        letter_path = os.path.join(folder, "letter.xml")
        pathlib.Path(letter_path).write_text(letter, encoding="utf-8")

        def cli(threads: int):
            with open(os.devnull, "wb") as null:
                subprocess.run(
                    [args.cli, "--quiet", "merge", "--no-progress", "-j", str(threads), letter_path, records_path],
                    stdout=null, check=True,
                )

        def xsltproc():
            with open(os.devnull, "wb") as null:
                subprocess.run([args.xsltproc, stylesheet, records_path], stdout=null, check=True)

        n = args.records
        for threads in (1, cores):
            rows.append(("tessmark merge -j %d (CLI)" % threads, median_rate(n, lambda: cli(threads), args.repeat)))
            rows.append((
                "tessmark.merge(file, threads=%d)" % threads,
                median_rate(n, lambda: consume(tessmark.merge(letter, records_path, threads=threads)), args.repeat),
            ))
            rows.append((
                "tessmark.merge(dicts, threads=%d)" % threads,
                median_rate(n, lambda: consume(tessmark.merge(letter, dicts, threads=threads)), args.repeat),
            ))
        rows.append(("xsltproc, 1 process", median_rate(n, xsltproc, args.repeat)))
        share = max(1, n // 10)
        rows.append(("Jinja2 + lxml loop", median_rate(share, lambda: jinja_loop(dicts[:share]), args.repeat)))
        if not args.no_dask:
            for workers in (1, 2, 4):
                rows.append(("tessmark.dask.merge, %d workers" % workers, dask_rate(workers, n, letter, args.repeat)))

        # What crossing into Python adds to one render.
        data = dicts[0]
        count = 20_000
        start = time.perf_counter()
        for _ in range(count):
            tessmark.render(letter, data=data)
        from_python = (time.perf_counter() - start) / count
        from_cpp = tessmark._tessmark._time_render(letter, data, None, False, count)

    by_name = dict(rows)
    print("| workload | records/s | × xsltproc |")
    print("|---|---:|---:|")
    xslt = by_name["xsltproc, 1 process"]
    for name, rate in rows:
        print("| %s | %s | %.2f× |" % (name, format(int(rate), ","), rate / xslt))
    print()
    cli_all = by_name["tessmark merge -j %d (CLI)" % cores]
    print("tessmark.merge(file) on %d threads: %.2f× the CLI merge's records/s" % (
        cores, by_name["tessmark.merge(file, threads=%d)" % cores] / cli_all))
    print("tessmark.merge(dicts) on %d threads: %.1f× the Jinja2 loop" % (
        cores, by_name["tessmark.merge(dicts, threads=%d)" % cores] / by_name["Jinja2 + lxml loop"]))
    if not args.no_dask:
        print("Dask, 4 workers: %.2f× 1 worker" % (
            by_name["tessmark.dask.merge, 4 workers"] / by_name["tessmark.dask.merge, 1 workers"]))
    print("tessmark.render: %.2f µs from Python, %.2f µs from C++: %.2f µs added" % (
        from_python * 1e6, from_cpp * 1e6, (from_python - from_cpp) * 1e6))


W5 = load_w5()

if __name__ == "__main__":
    sys.exit(main())
