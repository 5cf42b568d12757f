"""Document, Text and Paragraph: values that compare, hash, pickle and print."""

from __future__ import annotations

import copy
import pickle

import pytest

import tessmark
from tessmark import Document, Paragraph, TessmarkError, Text


def test_calls_compare_by_value():
    assert Text("a", "S") == Text("a", "S")
    assert Text("a", "S") != Text("a", "T")
    assert Text("a") != Text("a", "")
    assert Paragraph() == Paragraph(None)
    assert Paragraph("S") != Text("", "S")
    assert Text("a") != "a"
    assert len({Text("a", "S"), Text("a", "S"), Paragraph("S")}) == 2


def test_documents_compare_by_value_and_round_trip_through_pickle():
    calls = [Paragraph("H"), Text("caf\u00e9 \U0001F600", "B"), Text("plain"), Paragraph()]
    document = Document(calls)
    assert document.calls == calls
    assert len(document) == 4
    assert document == Document(list(calls))
    assert document != Document(calls[:-1])
    for value in [document, *calls]:
        assert pickle.loads(pickle.dumps(value)) == value
        assert copy.deepcopy(value) == value


def test_a_rendered_document_pickles():
    document = tessmark.render('<?xml version="1.0"?><body style="B">x<p style="P"/>y</body>')
    again = pickle.loads(pickle.dumps(document, protocol=pickle.HIGHEST_PROTOCOL))
    assert again == document
    assert again.text == "x\ny\n"


def test_reprs_show_the_values():
    assert repr(Text("a'b", "S")) == "Text(\"a'b\", style='S')"
    assert repr(Paragraph()) == "Paragraph(style=None)"
    long = Document([Text(str(i)) for i in range(10)])
    assert repr(long).startswith("Document([Text('0', style=None), ")
    assert repr(long).endswith("... 6 more])")
    assert eval(repr(Document([Paragraph("P")])), vars(tessmark)) == Document([Paragraph("P")])


def test_text_of_a_document_built_by_hand():
    assert Document([]).text == ""
    assert Document([Paragraph(), Text("a"), Paragraph(), Text("b")]).text == "a\nb\n"


@pytest.mark.parametrize(
    "make",
    [
        lambda: Text(1),
        lambda: Text("a", 2),
        lambda: Paragraph(b"S"),
        lambda: Document([Text("a"), "b"]),
        lambda: Document(5),
    ],
)
def test_constructors_check_their_types(make):
    with pytest.raises(TypeError):
        make()


def test_errors_carry_code_and_name_and_pickle():
    error = TessmarkError(0x80070057, "bad")
    assert (error.code, error.name, error.message) == (0x80070057, "E_INVALIDARG", "bad")
    assert str(error) == "bad: E_INVALIDARG (0x80070057)"
    again = pickle.loads(pickle.dumps(error))
    assert (again.code, again.name, again.message) == (error.code, error.name, error.message)
    assert TessmarkError(-2147024882).name == "E_OUTOFMEMORY"
    assert TessmarkError(0x8123ABCD).name == "0x8123ABCD"


def test_help_is_useful():
    assert "doc_path" in tessmark.render.__doc__
    assert "E_OUTOFMEMORY" in tessmark.render.__doc__
    assert tessmark.check.__doc__
    assert tessmark.__version__.count(".") == 2
