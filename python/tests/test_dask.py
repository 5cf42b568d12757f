"""tessmark.dask.merge on a LocalCluster of two worker processes."""

from __future__ import annotations

import pytest

dask_bag = pytest.importorskip("dask.bag")
distributed = pytest.importorskip("distributed")

import tessmark
import tessmark.dask

from test_merge import RECORDS, SHARED, TEMPLATE


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(
        n_workers=2, threads_per_worker=2, processes=True, dashboard_address=None
    )
    with distributed.Client(cluster) as client:
        yield client
    cluster.close()


def test_a_bag_merges_as_the_local_merge_does(client):
    bag = dask_bag.from_sequence(RECORDS, npartitions=6)
    documents = tessmark.dask.merge(bag, TEMPLATE, data=SHARED)
    assert documents.npartitions == 6
    assert documents.compute() == list(tessmark.merge(TEMPLATE, RECORDS, data=SHARED))


def test_captions_on_the_cluster(client):
    bag = dask_bag.from_sequence(RECORDS[:40], npartitions=8)
    texts = tessmark.dask.merge(bag, TEMPLATE, caption=True).map(lambda d: d.text).distinct()
    assert texts.compute() == [tessmark.render(TEMPLATE, caption=True).text]
    pids = client.run(lambda: __import__("os").getpid())
    assert len(set(pids.values())) == 2


def test_the_arguments_are_checked_before_anything_runs():
    with pytest.raises(TypeError):
        tessmark.dask.merge(RECORDS, TEMPLATE)
    with pytest.raises(TypeError):
        tessmark.dask.merge(dask_bag.from_sequence(RECORDS[:2]), b"<template/>")
