"""Shared fixtures: the command-line host to compare with, and the bundled example."""

from __future__ import annotations

import os
import pathlib
import subprocess
from typing import Dict, List, Optional, Sequence, Union

import pytest

EXAMPLES = pathlib.Path(
    os.environ.get("TESSMARK_EXAMPLES", pathlib.Path(__file__).resolve().parents[2] / "examples")
)


class Cli:
    """Runs `tessmark` on files written to a temporary folder."""

    def __init__(self, executable: str, folder: pathlib.Path) -> None:
        self.executable = executable
        self.folder = folder
        self.count = 0

    def write(self, content: Union[str, bytes], suffix: str = ".xml") -> pathlib.Path:
        self.count += 1
        path = self.folder / ("file%d%s" % (self.count, suffix))
        path.write_bytes(content.encode("utf-8") if isinstance(content, str) else content)
        return path

    def run(self, *arguments: str) -> subprocess.CompletedProcess:
        return subprocess.run(
            [self.executable, *arguments], capture_output=True, check=False, timeout=120
        )

    def render(
        self,
        markup: Union[str, bytes],
        data: Optional[Dict[str, Sequence[Union[str, bytes]]]] = None,
        options: Sequence[str] = (),
    ) -> str:
        """What `tessmark render` writes for the mark-up with each stream as --data files."""
        arguments: List[str] = ["render", "--quiet", *options]
        for stream, documents in (data or {}).items():
            files = ",".join(str(self.write(document)) for document in documents)
            arguments += ["--data", "%s=%s" % (stream, files)]
        arguments.append(str(self.write(markup)))
        result = self.run(*arguments)
        assert result.returncode == 0, result.stderr.decode()
        return result.stdout.decode("utf-8")


@pytest.fixture
def cli(tmp_path: pathlib.Path) -> Cli:
    executable = os.environ.get("TESSMARK_CLI")
    if not executable:
        pytest.skip("TESSMARK_CLI names no tessmark executable to compare with")
    return Cli(executable, tmp_path)


@pytest.fixture(scope="session")
def letter() -> str:
    return (EXAMPLES / "letter.xml").read_text(encoding="utf-8")


@pytest.fixture(scope="session")
def letter_data() -> Dict[str, List[bytes]]:
    data = EXAMPLES / "data"
    return {
        "customer": [(data / "customer.xml").read_bytes()],
        "orders": [(data / "orders-1.xml").read_bytes(), (data / "orders-2.xml").read_bytes()],
    }
