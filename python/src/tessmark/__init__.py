"""Tessmark from Python: render tagged text, tell it from plain text, merge
one template with many records.

    import tessmark
    doc = tessmark.render(markup, data={"customer": customer_xml})
    print(doc.text)
    for doc in tessmark.merge(template, records): ...

The compiled core loads the Tessmark.so bundled beside it once per process;
each call collects the module's output in C++ and hands Python one Document.
"""

from ._errors import TessmarkError
from ._tessmark import Document, MergeIterator, Paragraph, Text, __version__, check, merge, render

__all__ = [
    "Document",
    "MergeIterator",
    "Paragraph",
    "Text",
    "TessmarkError",
    "__version__",
    "check",
    "merge",
    "render",
]
