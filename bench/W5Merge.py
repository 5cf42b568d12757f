#!/usr/bin/python3
"""W5: the example letter merged with generated records, beside xsltproc.

Makes a records file (100,000 records by default, each a customer and an
order with its shipment, as the merge issue describes) and measures, each run
writing to /dev/null:
  - tessmark merge on 1 thread and on every core;
  - N processes of tessmark merge -j 1, each given 1/N of the records;
  - xsltproc with an equivalent stylesheet over the same file, in 1 process
    and in N processes over the same shares;
  - tessmark merge on every core over three times the records (memory);
  - with --also NAME=CLI, another build of tessmark (one without mimalloc,
    say) on 1 thread and on every core, in the same run.
Prints a Markdown table: records/s, peak resident memory, and the ratios to
xsltproc in one process. Medians of --repeat runs (default 3).

  bench/W5Merge.py --cli build/release-bench/tessmark [--records N] [--repeat R]
                   [--also NAME=CLI]...
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

STYLESHEET = """<?xml version="1.0" encoding="UTF-8"?>
<!-- The example letter, as xsltproc writes it for each record. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="text" encoding="UTF-8"/>
<xsl:template match="/">
<xsl:for-each select="records/record">
<xsl:variable name="c" select="stream[@name='customer']/customer"/>
<xsl:variable name="o" select="stream[@name='orders']"/>
<xsl:text>--- record </xsl:text><xsl:value-of select="position()"/><xsl:text> ---
Harbour Lane Books
Letter letter.xml, printed today
Dear </xsl:text><xsl:value-of select="$c/name"/><xsl:text>,
thank you for order </xsl:text><xsl:value-of select="$o/order/@number"/>
<xsl:text> (</xsl:text><xsl:for-each select="$o/order/item/title"><xsl:value-of select="."/></xsl:for-each>
<xsl:text>), placed on </xsl:text><xsl:value-of select="$o/order/placed"/>
<xsl:text>. It left us with tracking code </xsl:text>
<xsl:choose><xsl:when test="$o/shipment/tracking"><xsl:value-of select="$o/shipment/tracking"/></xsl:when>
<xsl:otherwise>(not yet shipped)</xsl:otherwise></xsl:choose>
<xsl:text>.
Your customer number is </xsl:text><xsl:value-of select="$c/@id"/>
<xsl:text>. We will write to </xsl:text><xsl:value-of select="$c/email/@address"/>
<xsl:text> and ring </xsl:text>
<xsl:choose><xsl:when test="$c/phone"><xsl:value-of select="$c/phone"/></xsl:when>
<xsl:otherwise>the number on your order</xsl:otherwise></xsl:choose>
<xsl:text>. Fax: </xsl:text>
<xsl:choose><xsl:when test="$c/fax"><xsl:value-of select="$c/fax"/></xsl:when>
<xsl:otherwise><xsl:text> </xsl:text></xsl:otherwise></xsl:choose>
<xsl:text>(none on file)
Prices include VAT &amp; delivery &lt;within the UK&gt;.
We are really glad to have you with us.
Yours, the Harbour Lane team
</xsl:text>
</xsl:for-each>
</xsl:template>
</xsl:stylesheet>
"""


def record(n):
    phone = f"<phone>+44 20 7946 {n % 10000:04d}</phone>" if n % 3 == 0 else ""
    shipment = (f"<shipment order=\"A-{n}\"><tracking>HL-{n}-GB</tracking></shipment>"
                if n % 2 == 0 else "")
    return (
        "<record>"
        f"<stream name=\"customer\"><customer id=\"C-{n:06d}\"><name><first>Mira</first>"
        f"<last>Castellan {n}</last></name><email address=\"reader{n}@example.org\"/>"
        f"{phone}</customer></stream>"
        f"<stream name=\"orders\"><order number=\"A-{n}\"><placed>2024-03-{n % 28 + 1:02d}"
        f"</placed><item><title>The Sea Road, volume {n % 12 + 1}</title></item></order>"
        f"{shipment}</stream>"
        "</record>\n")


def write_records(path, first, count):
    with open(path, "w", encoding="utf-8") as out:
        out.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<records>\n")
        for n in range(first, first + count):
            out.write(record(n))
        out.write("</records>\n")


def run_processes(commands):
    """Runs the commands at once; wall seconds and the largest and summed peak RSS (KiB)."""
    start = time.monotonic()
    children = []
    with open(os.devnull, "wb") as null:
        for command in commands:
            children.append(subprocess.Popen(command, stdout=null, stderr=subprocess.PIPE))
        peaks = []
        for child in children:
            _, status, usage = os.wait4(child.pid, 0)
            child.returncode = os.waitstatus_to_exitcode(status)
            errors = child.stderr.read().decode(errors="replace")
            child.stderr.close()
            if child.returncode != 0:
                sys.exit(f"W5: {' '.join(commands[0])} failed ({child.returncode}): {errors}")
            peaks.append(usage.ru_maxrss)
    return time.monotonic() - start, max(peaks), sum(peaks)


def median_run(commands, repeat):
    runs = [run_processes(commands) for _ in range(repeat)]
    seconds = statistics.median(r[0] for r in runs)
    peak = statistics.median(r[1] for r in runs)
    total = statistics.median(r[2] for r in runs)
    return seconds, peak, total


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True, help="the tessmark executable")
    parser.add_argument("--letter", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "examples", "letter.xml"))
    parser.add_argument("--records", type=int, default=100_000)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--xsltproc", default="xsltproc")
    parser.add_argument("--also", action="append", default=[], metavar="NAME=CLI",
                        help="another tessmark executable, measured on 1 thread and all cores")
    args = parser.parse_args()
    also = []
    for item in args.also:
        name, _, cli = item.partition("=")
        if not name or not cli:
            parser.error(f"--also takes NAME=CLI, not {item!r}")
        also.append((name, cli))
    cores = os.cpu_count() or 1

    with tempfile.TemporaryDirectory(prefix="tessmark-w5-") as folder:
        records = os.path.join(folder, "records.xml")
        write_records(records, 1, args.records)
        large = os.path.join(folder, "records-3x.xml")
        write_records(large, 1, 3 * args.records)
        shares = []
        per = (args.records + cores - 1) // cores
        for i in range(cores):
            share = os.path.join(folder, f"share-{i}.xml")
            write_records(share, 1 + i * per, max(0, min(per, args.records - i * per)))
            shares.append(share)
        stylesheet = os.path.join(folder, "letter.xsl")
        with open(stylesheet, "w", encoding="utf-8") as out:
            out.write(STYLESHEET)

        merge = [args.cli, "--quiet", "merge", "--no-progress"]
        rows = [
            ("xsltproc, 1 process", [[args.xsltproc, stylesheet, records]], args.records),
            (f"xsltproc, {cores} processes (1/{cores} each)",
             [[args.xsltproc, stylesheet, share] for share in shares], args.records),
            ("tessmark merge -j 1", [merge + ["-j", "1", args.letter, records]], args.records),
            (f"tessmark merge -j {cores}", [merge + ["-j", str(cores), args.letter, records]],
             args.records),
            (f"{cores} × tessmark merge -j 1 (1/{cores} each)",
             [merge + ["-j", "1", args.letter, share] for share in shares], args.records),
            (f"tessmark merge -j {cores}, {3 * args.records:,} records",
             [merge + ["-j", str(cores), args.letter, large]], 3 * args.records),
        ]
        for name, cli in also:
            other = [cli] + merge[1:]
            rows += [
                (f"tessmark merge -j 1, {name}", [other + ["-j", "1", args.letter, records]],
                 args.records),
                (f"tessmark merge -j {cores}, {name}",
                 [other + ["-j", str(cores), args.letter, records]], args.records),
            ]
        results = []
        for name, commands, count in rows:
            seconds, peak, total = median_run(commands, args.repeat)
            results.append((name, count / seconds, peak, total, len(commands)))

    base_rate = results[0][1]
    base_peak = results[0][2]
    print(f"W5: the example letter merged with {args.records:,} records to /dev/null, "
          f"{cores} cores, medians of {args.repeat} runs")
    print()
    print("| run | records/s | × xsltproc | peak RSS (MB) | RSS × xsltproc |")
    print("|---|---|---|---|---|")
    for name, rate, peak, total, processes in results:
        memory = f"{peak / 1024:.0f}" if processes == 1 else \
            f"{peak / 1024:.0f} each, {total / 1024:.0f} in all"
        memory_ratio = (peak if processes == 1 else total) / base_peak
        print(f"| {name} | {rate:,.0f} | {rate / base_rate:.2f} | {memory} | {memory_ratio:.2f} |")


if __name__ == "__main__":
    main()
