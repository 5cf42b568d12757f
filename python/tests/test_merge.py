"""tessmark.merge: one template over many records, equal to a render per record."""

from __future__ import annotations

import itertools
import json
import pathlib
from xml.sax.saxutils import escape

import pytest

import tessmark
from tessmark import Document, Paragraph, TessmarkError, Text

# The letter's lookups without its clock fields, so that renders compare.
TEMPLATE = (
    '<?xml version="1.0"?><body style="Letter">'
    '<p style="Heading">Dear <intstgxml stream="customer" select="/customer/name"/>,</p>'
    '<p>order <intstgxml stream="orders" select="/order/@number" style="Strong"/>'
    ' (<intstgxml stream="orders" select="/shipment/tracking" alt="not yet shipped"/>)</p>'
    '<p style="Small"><intstgxml stream="brand" select="/brand" alt="no brand"/></p>'
    "</body>"
)


def record(i: int) -> dict:
    orders = ['<order number="A-%d"/>' % i]
    if i % 3 == 0:
        orders.append("<shipment><tracking>HL-%d</tracking></shipment>" % i)
    return {"customer": '<customer id="C-%d"><name>Reader %d</name></customer>' % (i, i), "orders": orders}


def records_file(path: pathlib.Path, records) -> pathlib.Path:
    with path.open("w", encoding="utf-8") as out:
        out.write("<records>\n")
        for item in records:
            out.write("<record>")
            for stream, documents in item.items():
                documents = [documents] if isinstance(documents, str) else documents
                out.write('<stream name="%s">%s</stream>' % (escape(stream), "".join(documents)))
            out.write("</record>\n")
        out.write("</records>\n")
    return path


RECORDS = [record(i) for i in range(300)]
SHARED = {"brand": "<brand>Harbour Lane</brand>"}


def test_each_document_equals_a_render_of_its_record():
    documents = list(tessmark.merge(TEMPLATE, RECORDS, data=SHARED))
    assert len(documents) == len(RECORDS)
    for item, document in zip(RECORDS, documents):
        assert document == tessmark.render(TEMPLATE, data={**SHARED, **item})
    assert documents[3].text == "Dear Reader 3,\norder A-3 (HL-3)\nHarbour Lane\n"


def test_a_records_own_stream_wins_over_a_shared_one():
    own = [{"brand": "<brand>Own</brand>"}, {}]
    texts = [d.text for d in tessmark.merge(TEMPLATE, own, data=SHARED)]
    assert texts[0].endswith("Own\n") and texts[1].endswith("Harbour Lane\n")


@pytest.mark.parametrize("threads", [1, 2, 8, None])
def test_the_order_is_the_records_whatever_the_threads(threads):
    expected = list(tessmark.merge(TEMPLATE, RECORDS, threads=1))
    assert list(tessmark.merge(TEMPLATE, RECORDS, threads=threads)) == expected


def test_a_records_file_merges_as_its_mappings_do_and_as_the_cli_does(cli, tmp_path):
    path = records_file(tmp_path / "records.xml", RECORDS[:120])
    from_file = list(tessmark.merge(TEMPLATE, path, data=SHARED))
    assert from_file == list(tessmark.merge(TEMPLATE, RECORDS[:120], data=SHARED))
    assert list(tessmark.merge(TEMPLATE, str(path), data=SHARED)) == from_file

    template = cli.write(TEMPLATE)
    brand = cli.write(SHARED["brand"])
    result = cli.run("merge", "--quiet", "--format", "json", "-j", "4", "--data", "brand=%s" % brand, str(template), str(path))
    assert result.returncode == 0, result.stderr.decode()
    merged = json.loads(result.stdout)
    assert [item["record"] for item in merged] == list(range(1, 121))
    for item, document in zip(merged, from_file):
        calls = [
            Text(call["text"], call["style"]) if call["call"] == "text" else Paragraph(call["style"])
            for call in item["calls"]
            if call["call"] != "begin"
        ]
        assert Document(calls) == document


def test_a_records_file_keeps_namespaces_in_scope(tmp_path):
    path = tmp_path / "ns.xml"
    path.write_text(
        '<records xmlns:c="urn:c"><record><stream name="s"><c:v>ns</c:v></stream></record></records>'
    )
    template = '<?xml version="1.0"?><body><intstgxml stream="s" select="/*" alt="none"/></body>'
    assert [d.text for d in tessmark.merge(template, path)] == ["ns\n"]


def test_records_are_pulled_lazily():
    pulled = []

    def endless():
        for i in itertools.count():
            pulled.append(i)
            yield record(i)

    with tessmark.merge(TEMPLATE, endless(), threads=2) as documents:
        first = list(itertools.islice(documents, 5))
    assert [d.text.splitlines()[0] for d in first] == ["Dear Reader %d," % i for i in range(5)]
    assert len(pulled) < 1000


def test_an_empty_source_gives_no_documents():
    assert list(tessmark.merge(TEMPLATE, [])) == []


def test_a_failing_record_raises_after_the_records_before_it():
    # The second record's value alone is past the module's output limit.
    template = '<?xml version="1.0"?><body><intstgxml stream="s" select="/v"/></body>'
    records = [{"s": "<v>ok</v>"}, {"s": "<v>%s</v>" % ("x" * 16_777_217)}, {"s": "<v>never</v>"}]
    documents = tessmark.merge(template, records, threads=1)
    assert next(documents).calls
    with pytest.raises(TessmarkError) as raised:
        next(documents)
    assert raised.value.name == "E_OUTOFMEMORY"
    assert "record 2" in str(raised.value)
    assert list(documents) == []


def test_a_template_that_is_not_tagged_text_raises():
    with pytest.raises(TessmarkError) as raised:
        list(tessmark.merge('<?xml version="1.0"?><body>', RECORDS[:3]))
    assert raised.value.name == "S_FALSE"


def test_a_records_file_that_is_not_well_formed_raises(tmp_path):
    path = tmp_path / "bad.xml"
    path.write_text("<records><record><stream name='s'><v/></stream></record><record>")
    documents = tessmark.merge(TEMPLATE, path)
    assert next(documents)
    with pytest.raises(TessmarkError) as raised:
        list(documents)
    assert "bad.xml" in str(raised.value)
    with pytest.raises(TessmarkError):
        tessmark.merge(TEMPLATE, tmp_path / "missing.xml")


@pytest.mark.parametrize(
    "records, keywords, error",
    [
        (5, {}, TypeError),
        ([7], {}, TypeError),
        ([{"s": 5}], {}, TypeError),
        (RECORDS[:2], {"threads": 0}, ValueError),
        (RECORDS[:2], {"threads": "4"}, TypeError),
        (RECORDS[:2], {"threads": True}, TypeError),
        (RECORDS[:2], {"data": [1]}, TypeError),
        (RECORDS[:2], {"caption": None}, TypeError),
    ],
)
def test_wrong_arguments(records, keywords, error):
    with pytest.raises(error):
        list(tessmark.merge(TEMPLATE, records, **keywords))


def test_an_error_in_the_records_iterable_comes_after_the_records_before_it():
    def broken():
        yield record(1)
        yield record(2)
        raise RuntimeError("source broke")

    documents = tessmark.merge(TEMPLATE, broken(), threads=1)
    assert len(list(itertools.islice(documents, 2))) == 2
    with pytest.raises(RuntimeError, match="source broke"):
        next(documents)


def test_captions_in_a_merge():
    texts = {d.text for d in tessmark.merge(TEMPLATE, RECORDS[:10], caption=True)}
    assert texts == {tessmark.render(TEMPLATE, caption=True).text}
