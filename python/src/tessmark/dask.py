"""The merge on Dask: a Bag of records in, a Bag of Documents out.

    import dask.bag as db
    from distributed import Client
    import tessmark.dask

    client = Client("tcp://scheduler:8786")
    records = db.from_sequence(load_records(), npartitions=64)
    documents = tessmark.dask.merge(records, template, data={"brand": brand_xml})
    documents.map(lambda d: d.text).to_textfiles("out/*.txt")

Each partition is rendered by the C++ merge in the worker process that holds
it; a worker loads the module once, when it first imports tessmark. The
partitions run in parallel across the workers and their threads (the module
releases the interpreter lock), so each partition's merge uses one thread.
"""

from __future__ import annotations

from typing import Any, Iterable, List, Mapping, Optional

from . import Document, merge as _merge

__all__ = ["merge"]


def _merge_partition(
    records: Iterable[Mapping[str, Any]],
    template: str,
    data: Optional[Mapping[str, Any]],
    doc_path: Optional[str],
    caption: bool,
) -> List[Document]:
    return list(_merge(template, records, data=data, doc_path=doc_path, caption=caption, threads=1))


def merge(
    bag: Any,
    template: str,
    data: Optional[Mapping[str, Any]] = None,
    doc_path: Optional[str] = None,
    caption: bool = False,
) -> Any:
    """Renders `template` once per record of `bag` (a dask.bag.Bag of mappings
    like tessmark.render's data) and returns a Bag of Documents in the same
    order and partitions. `data` holds streams shared by every record; a
    record's own stream of the same name wins. Nothing runs until the Bag is
    computed."""
    import dask.bag

    if not isinstance(bag, dask.bag.Bag):
        raise TypeError("bag must be a dask.bag.Bag, not " + type(bag).__name__)
    if not isinstance(template, str):
        raise TypeError("template must be str, not " + type(template).__name__)
    return bag.map_partitions(_merge_partition, template, data, doc_path, caption)
