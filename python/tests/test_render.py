"""tessmark.render against the command-line host's output for the same input."""

from __future__ import annotations

import json
import pathlib

import pytest

import tessmark
from tessmark import Paragraph, TessmarkError, Text

LOOKUP = '<?xml version="1.0"?><body style="B"><intstgxml stream="s" select="/r/v" alt="none"/></body>'


def calls_from_json(output: str):
    """The Text and Paragraph calls of `tessmark render --format json`."""
    calls = []
    for line in output.splitlines()[1:-1]:
        call = json.loads(line.rstrip(","))
        if call["call"] == "text":
            calls.append(Text(call["text"], call["style"]))
        elif call["call"] == "paragraph":
            calls.append(Paragraph(call["style"]))
    return calls


def test_the_example_letter_reads_as_the_cli_writes_it(cli, letter, letter_data):
    doc_path = str(pathlib.Path(cli.folder, "letter.xml"))
    pathlib.Path(doc_path).write_text(letter, encoding="utf-8")
    document = tessmark.render(letter, data=letter_data, doc_path=doc_path)
    options = ["--doc", doc_path]
    assert document.text == cli.render(letter, letter_data, options)
    assert document.calls == calls_from_json(
        cli.render(letter, letter_data, options + ["--format", "json"])
    )


def test_captions_read_as_the_cli_writes_them(cli, letter):
    document = tessmark.render(letter, caption=True)
    assert document.text == cli.render(letter, options=["--caption"])
    assert "Document Name" in document.text


@pytest.mark.parametrize(
    "markup",
    [
        '<?xml version="1.0"?><body style="Letter">Hello<p style="H"/>World</body>',
        '<?xml version="1.0"?><body><p/><p/>after two marks<p/></body>',
        '<?xml version="1.0"?><body><p/></body>',
        '<?xml version="1.0"?><body><x a="1">unknown <y/> element</x></body>',
        '<?xml version="1.0"?><body><![CDATA[a < b & c]]>\n<p>caf\u00e9 \U0001F600</p></body>',
        '<?xml version="1.0"?><body><docname/>|<docpath/></body>',
    ],
)
def test_text_and_calls_match_the_cli(cli, markup):
    document = tessmark.render(markup)
    assert document.text == cli.render(markup)
    assert document.calls == calls_from_json(cli.render(markup, options=["--format", "json"]))


@pytest.mark.parametrize(
    "documents, expected",
    [
        (["<r><v>str</v></r>"], "str\n"),
        ([b"<r><v>bytes</v></r>"], "bytes\n"),
        ([bytearray(b"<r><v>bytearray</v></r>")], "bytearray\n"),
        ([b"<other/>", "<r><v>second</v></r>"], "second\n"),
        (['<?xml version="1.0" encoding="ISO-8859-1"?><r><v>caf\xe9</v></r>'.encode("latin-1")], "caf\u00e9\n"),
        ([b"\xef\xbb\xbf<r><v>bom</v></r>"], "bom\n"),
        (["<r><v>utf-16</v></r>".encode("utf-16")], "utf-16\n"),
        ([b"<r><v>bad \xff byte</v></r>"], "bad \ufffd byte\n"),
        ([], "none\n"),
    ],
)
def test_source_documents_as_str_bytes_and_sequences(cli, documents, expected):
    as_given = documents[0] if len(documents) == 1 else documents
    document = tessmark.render(LOOKUP, data={"s": as_given})
    assert document.text == expected
    given = {"s": [bytes(d) if isinstance(d, bytearray) else d for d in documents]} if documents else None
    assert document.text == cli.render(LOOKUP, given)


def test_a_stream_of_several_documents_is_looked_up_in_order(cli):
    markup = '<?xml version="1.0"?><body><intstgxml stream="s" select="//v"/>|<intstgxml stream="s" select="/q/v"/></body>'
    documents = ("<r><v>1</v></r>", "<q><v>2</v></q>")
    document = tessmark.render(markup, data={"s": documents})
    assert document.text == cli.render(markup, {"s": documents})
    assert document.text.endswith("|2\n")


def test_doc_path_may_be_a_path_object(tmp_path):
    path = tmp_path / "welcome.doc"
    path.write_text("x")
    markup = '<?xml version="1.0"?><body><docname/>|<docpath/></body>'
    assert tessmark.render(markup, doc_path=path).text == "welcome.doc|%s\n" % tmp_path
    assert tessmark.render(markup, doc_path="C:\\Letters\\a.doc").text == "a.doc|C:\\Letters\n"


def test_output_past_the_limit_raises_out_of_memory():
    # Each unknown element writes its own mark-up, then its content: 100 levels
    # over 200,000 characters write about 20 million units, past the limit.
    markup = '<?xml version="1.0"?><body>' + "<u>" * 100 + "x" * 200_000 + "</u>" * 100 + "</body>"
    with pytest.raises(TessmarkError) as raised:
        tessmark.render(markup)
    assert raised.value.name == "E_OUTOFMEMORY"
    assert raised.value.code == 0x8007000E
    assert "E_OUTOFMEMORY" in str(raised.value)


def test_mark_up_that_is_not_tagged_text_raises():
    with pytest.raises(TessmarkError) as raised:
        tessmark.render('<?xml version="1.0"?><body>')
    assert raised.value.name == "S_FALSE"


@pytest.mark.parametrize(
    "arguments, keywords",
    [
        ((b"<?xml version='1.0'?><b/>",), {}),
        ((None,), {}),
        (("<b/>",), {"data": ["not", "a", "mapping"]}),
        (("<b/>",), {"data": {1: "<r/>"}}),
        (("<b/>",), {"data": {"s": 5}}),
        (("<b/>",), {"data": {"s": ["<r/>", 5]}}),
        (("<b/>",), {"doc_path": 7}),
        (("<b/>",), {"caption": "yes"}),
        (("<b/>",), {"caption": 1}),
    ],
)
def test_wrong_argument_types_raise_type_error(arguments, keywords):
    with pytest.raises(TypeError):
        tessmark.render(*arguments, **keywords)


def test_an_unknown_declared_encoding_is_a_tessmark_error():
    with pytest.raises(TessmarkError) as raised:
        tessmark.render(LOOKUP, data={"s": b'<?xml version="1.0" encoding="no-such"?><r/>'})
    assert raised.value.name == "E_INVALIDARG"


@pytest.mark.parametrize(
    "text, expected",
    [
        ('<?xml version="1.0"?><body>x</body>', True),
        ("<?xml version='1.0'?>\n<body/>", True),
        ("<body>no declaration</body>", False),
        ('<?xml version="1.0"?><body>', False),
        ("plain text", False),
        ("", False),
    ],
)
def test_check_agrees_with_the_cli(cli, text, expected):
    assert tessmark.check(text) is expected
    assert cli.run("check", "--quiet", str(cli.write(text))).returncode == (0 if expected else 1)


def test_check_refuses_a_non_str():
    with pytest.raises(TypeError):
        tessmark.check(b"<?xml version='1.0'?><b/>")
