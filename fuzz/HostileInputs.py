#!/usr/bin/python3
"""Writes the hostile inputs: texts that drive libxml2 or the module's XPath
into work that grows faster than their size (node-set unions, the string value
of the root per node, runaway selections many times over, steps from many
context nodes on the sibling, document-order, ancestor, parent and descendant
axes, namespace declarations in scope, long DTD enumerations, merged entity
text, defaulted attributes, attributes on one element).

  fuzz/HostileInputs.py seeds DIR   seeds for the fuzz targets, each at most
                                    1 MiB (fuzz/run --slow writes them to
                                    build/fuzz/slow/seeds)
  fuzz/HostileInputs.py table DIR   every input at the size it was found at
                                    and at 4 MiB, with cases.tsv, the list
                                    that `tessmark_bench --hostile-table DIR`
                                    runs (bench/compare does both)

cases.tsv has one row per measurement, its fields separated by tabs:
  module  NAME  LABEL  BYTES  EXPECTED  ALT  MARKUP  [BLOB]
  cli     NAME  LABEL  BYTES  EXPECTED  ARGUMENT...
EXPECTED lists the acceptable results, separated by "/": refused (no output,
the mark-up is not tagged text), alt (a look-up wrote its alt text), resolved
(output without the alt text), stopped (the call returned a failure), or
"exit N" for the command-line host. MARKUP is a UTF-8 file, BLOB the
source-data blob of stream "s" as the provider hands it over; paths are
relative to DIR, which is also the command-line host's working folder.
"""

import os
import struct
import sys

MIB = 1 << 20
SEED_LIMIT = MIB  # fuzz/run --slow passes -max_len=1048576
TABLE_SIZES = (4 * MIB,)

DECLARATION = '<?xml version="1.0"?>\n'
ALT = "[alt]"
# count() makes every inner path run to its end: 120 elements need 2e8 steps.
RUNAWAY = "//e[count(//e[count(//e[count(//e)])])]"
UNION = "//e[1]|//e|//e"
CONTAINS_ROOT = "//e[contains(/,'zz')]"
# Steps from many context nodes, which libxml2 merges by comparing each node
# a context node gives with every node merged before.
FOLLOWING_SIBLINGS = "//e/following-sibling::e"
FOLLOWING = "//e/following::e"
ANCESTORS = "//e/ancestor::*"
PARENTS = "//e/.."
DESCENDANTS = "//e//e[1]"


# --- The texts, each of about `size` bytes ---------------------------------


def lookups_markup(selects):
    """Tagged text with one look-up of stream "s" per select."""
    lookups = "".join(
        f'<p/><intstgxml stream="s" select="{select}" alt="{ALT}"/>' for select in selects
    )
    return f'{DECLARATION}<body style="Normal">Found: {lookups}</body>'


def elements(size, text="e"):
    """<r><e>e</e>...</r>: one element per 8 bytes."""
    unit = f"<e>{text}</e>"
    return "<r>" + unit * max(1, (size - 7) // len(unit)) + "</r>"


RUNAWAY_RECORD = elements(1200, "ee")


def siblings(size):
    """<r><e/>...</r>: one element per 4 bytes."""
    return "<r>" + "<e/>" * max(1, (size - 7) // 4) + "</r>"


def pairs(size, outer="a"):
    """<r><a><e/></a>...</r>: each element alone in a parent of its own."""
    unit = f"<{outer}><e/></{outer}>"
    return "<r>" + unit * max(1, (size - 7) // len(unit)) + "</r>"


def nested_namespaces(size, root, level, leaf):
    """64 nested `level` elements, each declaring up to 2,000 prefixes of its
    own (fewer than the bound on attributes), so that the inner ones have 64
    times as many in scope; then `leaf` elements to `size` bytes. Up to
    three quarters of the text are declarations."""
    levels = 64
    per_level = max(1, min(2000, size * 3 // 4 // (levels * 18)))
    opened = "".join(
        f"<{level}"
        + "".join(f' xmlns:p{depth}_{i}="u"' for i in range(per_level))
        + ">"
        for depth in range(levels)
    )
    closed = f"</{level}>" * levels
    head = f"{DECLARATION}<{root}>{opened}"
    tail = f"{closed}</{root}>"
    count = max(1, (size - len(head) - len(tail)) // len(leaf))
    return head + leaf * count + tail


def dtd_enumeration(size, root):
    """An attribute type (t0|t1|...) of `size` bytes declared for the root."""
    tokens, length, i = [], 0, 0
    while length < size - 100:
        token = f"t{i}"
        tokens.append(token)
        length += len(token) + 1
        i += 1
    return (
        f'{DECLARATION}<!DOCTYPE {root} [<!ATTLIST {root} a ({"|".join(tokens)}) "t0">]>\n'
        f"<{root}>x</{root}>"
    )


def entity_references(size, root):
    """References to a one-character entity, all of them one text once expanded."""
    head = f'{DECLARATION}<!DOCTYPE {root} [<!ENTITY a "a">]>\n<{root}>'
    tail = f"</{root}>"
    return head + "&a;" * max(1, (size - len(head) - len(tail)) // 3) + tail


def defaulted_attributes(size, root, count=2048):
    """`count` attributes with defaults declared for x, then <x/> to `size` bytes."""
    attributes = "".join(f' a{i} CDATA "v"' for i in range(count))
    head = f"{DECLARATION}<!DOCTYPE {root} [<!ATTLIST x{attributes}>]>\n<{root}>"
    tail = f"</{root}>"
    return head + "<x/>" * max(1, (size - len(head) - len(tail)) // 4) + tail


def numbered(head, piece, tail, size):
    """head, then piece(0), piece(1), ... as many as fit in `size` bytes, then tail."""
    parts, length, i = [], len(head) + len(tail), 0
    while True:
        part = piece(i)
        if length + len(part) > size:
            break
        parts.append(part)
        length += len(part)
        i += 1
    return head + "".join(parts) + tail


def distinct_names(size, root):
    """Empty elements of names never seen before, <n0/><n1/>..., to `size` bytes."""
    return numbered(f"{DECLARATION}<{root}>", lambda i: f"<n{i}/>", f"</{root}>", size)


def many_attributes(size):
    """One element with attributes to `size` bytes (100,000 at 1.1 MB)."""
    head = f'{DECLARATION}<body style="Normal"><p'
    return numbered(head, lambda i: f' a{i}="v"', "/>text</body>", size)


def blob(records):
    """The provider's blob: per record a little-endian 32-bit count, the text, a NUL."""
    out = bytearray()
    for record in records:
        text = record.encode("utf-8")
        out += struct.pack("<I", len(text) + 1) + text + b"\0"
    return bytes(out)


# --- The inputs, by name ----------------------------------------------------
# Each is (label, size it was found at, expected results, its texts at a size):
# the texts are (mark-up, records of stream "s" or None).

MARKUP_ONLY = None


def union(size):
    return lookups_markup([UNION]), [elements(size)]


def contains_root(size):
    return lookups_markup([CONTAINS_ROOT]), [elements(size)]


def distinct(select, count):
    """`count` different forms of `select`, so that no selection is remembered
    for the next look-up: the outer predicate and-ed with 1, 2, ..."""
    return [f"{select[:-1]} and {i + 1}]" for i in range(count)]


def steps(select, record):
    return lambda size: (lookups_markup([select]), [record(size)])


def runaway_selects(size):
    return lookups_markup(distinct(RUNAWAY, max(50, size // 100))), [RUNAWAY_RECORD]


def runaway_records(size):
    return lookups_markup([RUNAWAY]), [RUNAWAY_RECORD] * max(50, size // len(RUNAWAY_RECORD))


INPUTS = {
    "union": (
        f"`{UNION}` (a node-set union) over a source of `<e>e</e>`",
        400_000,
        "resolved/alt/stopped",
        union,
    ),
    "contains-root": (
        f"`{CONTAINS_ROOT}` (the root's string value per element)",
        340_000,
        "alt/stopped",
        contains_root,
    ),
    "runaway-selects": (
        f"different runaway selects `{RUNAWAY[:-1]} and N]` in one mark-up (50 in 5 KB)"
        " over a 1.2 KB record",
        5_000,
        "alt/stopped",
        runaway_selects,
    ),
    "runaway-records": (
        f"one runaway select `{RUNAWAY}` over 50 records of 1.2 KB",
        60_000,
        "alt/stopped",
        runaway_records,
    ),
    "following-siblings": (
        f"`{FOLLOWING_SIBLINGS}` over sibling `<e/>` elements (4,000 in 16 KB)",
        16_000,
        "resolved/alt/stopped",
        steps(FOLLOWING_SIBLINGS, siblings),
    ),
    "following": (
        f"`{FOLLOWING}` over sibling `<e/>` elements (2,000 in 8 KB)",
        8_000,
        "resolved/alt/stopped",
        steps(FOLLOWING, siblings),
    ),
    "ancestors": (
        f"`{ANCESTORS}` over `<a><e/></a>` pairs (40,000 in 440 KB)",
        440_000,
        "resolved/alt/stopped",
        steps(ANCESTORS, pairs),
    ),
    "parents": (
        f"`{PARENTS}` over `<a><e/></a>` pairs (40,000 in 440 KB)",
        440_000,
        "resolved/alt/stopped",
        steps(PARENTS, pairs),
    ),
    "descendants": (
        f"`{DESCENDANTS}` over `<e><e/></e>` pairs (40,000 in 440 KB)",
        440_000,
        "resolved/alt/stopped",
        steps(DESCENDANTS, lambda size: pairs(size, "e")),
    ),
    "namespaces": (
        "64 nested levels × 2,000 namespace declarations, then `<p/>` elements",
        3_100_000,
        "refused/resolved",
        lambda size: (nested_namespaces(size, "body", "p", "<p/>"), MARKUP_ONLY),
    ),
    "dtd-enumeration": (
        "a DTD enumeration `(t0|…|t79999)`",
        549_000,
        "refused/resolved",
        lambda size: (dtd_enumeration(size, "body"), MARKUP_ONLY),
    ),
    "entity-references": (
        "`&a;` references merged into one text (1.6 million in 4.6 MB)",
        4_800_000,
        "refused/resolved",
        lambda size: (entity_references(size, "body"), MARKUP_ONLY),
    ),
    "defaulted-attributes": (
        "2,048 defaulted attributes declared for `x`, then `<x/>` elements",
        72_000,
        "refused/resolved",
        lambda size: (defaulted_attributes(size, "body"), MARKUP_ONLY),
    ),
    "distinct-names": (
        "elements of distinct names `<n0/><n1/>…` (430,000 in 4 MB)",
        4_194_304,
        "refused",
        lambda size: (distinct_names(size, "body"), MARKUP_ONLY),
    ),
    "attributes": (
        "attributes on one element (100,000 in 1.0 MB)",
        1_100_000,
        "refused",
        lambda size: (many_attributes(size), MARKUP_ONLY),
    ),
}

# The same parse-time inputs as a source document, for fuzz_blob.
SOURCES = {
    "namespaces": lambda size: nested_namespaces(size, "r", "n", "<b/>"),
    "dtd-enumeration": lambda size: dtd_enumeration(size, "r"),
    "entity-references": lambda size: entity_references(size, "r"),
    "defaulted-attributes": lambda size: defaulted_attributes(size, "r"),
    "distinct-names": lambda size: distinct_names(size, "r"),
}

# fuzz_blob's selects (BlobFuzzer.cpp's kSelects) that these records are for:
# the index goes in the high nibble of the fourth header byte.
BLOB_SELECTS = {
    "//*": 0,
    UNION: 8,
    CONTAINS_ROOT: 9,
    RUNAWAY: 10,
    FOLLOWING_SIBLINGS: 11,
    ANCESTORS: 12,
}

# Look-up mark-up over fuzz_markup's own small record (MarkupFuzzer.cpp): ten
# nodes, so eight nested counts make one selection runaway.
MARKUP_RUNAWAY = "//node()" + "[count(//node()" * 7 + ")]" * 7


def size_label(size):
    if size >= MIB:
        return f"{size / MIB:.1f} MiB"
    return f"{size / 1024:.0f} KiB" if size >= 1024 else f"{size} B"


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data.encode("utf-8") if isinstance(data, str) else data)


def largest_within(make, limit):
    """make(size) for the largest size (in steps of 1/16 down from `limit`) whose text fits."""
    size = limit
    while True:
        text = make(size)
        if len(text.encode("utf-8") if isinstance(text, str) else text) <= limit:
            return text
        size = size * 15 // 16


def write_seeds(folder):
    """Seeds at most SEED_LIMIT bytes, scaled down where the found size is larger."""
    for name, (_, found, _, make) in INPUTS.items():
        if name.startswith("runaway"):
            continue
        if make(1)[1] is MARKUP_ONLY:
            markup = largest_within(lambda size: make(min(size, found))[0], SEED_LIMIT)
            write(f"{folder}/markup/{name}.xml", markup)
            utf16 = largest_within(
                lambda size: make(min(size, found) // 2)[0].encode("utf-16-le"), SEED_LIMIT
            )
            write(f"{folder}/markup_utf16/{name}.utf16", utf16)
    selects = distinct(MARKUP_RUNAWAY, 50)
    write(f"{folder}/markup/runaway-selects.xml", lookups_markup(selects))
    write(
        f"{folder}/markup_utf16/runaway-selects.utf16",
        lookups_markup(selects).encode("utf-16-le"),
    )

    def blob_seed(select, records):
        header = bytes([0, 0, 0, BLOB_SELECTS[select] << 4])
        return header + blob(records)

    header_and_counts = 4 + 5 * 4
    for name, select in (("union", UNION), ("contains-root", CONTAINS_ROOT)):
        found = INPUTS[name][1]
        records = [elements(min(found, SEED_LIMIT - header_and_counts))]
        write(f"{folder}/blob/{name}", blob_seed(select, records))
    write(f"{folder}/blob/runaway-records", blob_seed(RUNAWAY, [RUNAWAY_RECORD] * 50))
    for name, select, record in (
        ("following-siblings", FOLLOWING_SIBLINGS, siblings),
        ("ancestors", ANCESTORS, pairs),
    ):
        found = INPUTS[name][1]
        write(f"{folder}/blob/{name}", blob_seed(select, [record(found)]))
    for name, make in SOURCES.items():
        found = INPUTS[name][1]
        record = largest_within(lambda size: make(min(size, found)), SEED_LIMIT - header_and_counts)
        write(f"{folder}/blob/{name}", blob_seed("//*", [record]))


def write_table(folder):
    """Every input at its found size and at TABLE_SIZES, and cases.tsv."""
    rows = []
    for name, (label, found, expected, make) in INPUTS.items():
        for size in sorted({found, *TABLE_SIZES}):
            case = f"{name}-{size}"
            markup, records = make(size)
            write(f"{folder}/{case}/markup.xml", markup)
            files = [f"{case}/markup.xml"]
            total = len(markup.encode("utf-8"))
            if records is not MARKUP_ONLY:
                data = blob(records)
                write(f"{folder}/{case}/s.blob", data)
                files.append(f"{case}/s.blob")
                total += len(data)
            rows.append(["module", case, label, str(total), expected, ALT, *files])

    # The command-line host over the 100,000 attributes: as the text to check
    # or render, and as a --data file that the mark-up never looks up.
    write(f"{folder}/plain.xml", f'{DECLARATION}<body style="Normal">Nothing to look up.</body>')
    for size in sorted({INPUTS["attributes"][1], *TABLE_SIZES}):
        file = f"attributes-{size}/markup.xml"
        total = os.path.getsize(f"{folder}/{file}")
        for command, expected, arguments in (
            ("check", "exit 1", ["check", file]),
            ("render", "exit 1", ["render", file]),
            ("render --data", "exit 0", ["render", "--data", f"s={file}", "plain.xml"]),
        ):
            label = f"`tessmark {command}` with the attributes' file" + (
                " as an unused data file" if "--data" in command else ""
            )
            name = f"cli-{command.replace(' --', '-')}-{size}"
            rows.append(["cli", name, label, str(total), expected, *arguments])
    write(f"{folder}/cases.tsv", "".join("\t".join(row) + "\n" for row in rows))


def main(argv):
    if len(argv) != 3 or argv[1] not in ("seeds", "table"):
        sys.stderr.write(__doc__)
        return 2
    (write_seeds if argv[1] == "seeds" else write_table)(argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
