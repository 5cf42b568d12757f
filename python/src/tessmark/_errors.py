"""The package's exception; kept apart from the compiled core so that it pickles."""

from __future__ import annotations

__all__ = ["TessmarkError"]

# The codes the module and this package return, by name.
_NAMES = {
    0x00000000: "S_OK",
    0x00000001: "S_FALSE",
    0x80004001: "E_NOTIMPL",
    0x80004002: "E_NOINTERFACE",
    0x80004003: "E_POINTER",
    0x80004004: "E_ABORT",
    0x80004005: "E_FAIL",
    0x8000FFFF: "E_UNEXPECTED",
    0x80070005: "E_ACCESSDENIED",
    0x80070006: "E_HANDLE",
    0x8007000E: "E_OUTOFMEMORY",
    0x80070057: "E_INVALIDARG",
}


def _name(code: int) -> str:
    return _NAMES.get(code, "0x%08X" % code)


class TessmarkError(Exception):
    """A call into the module failed.

    code  the HRESULT as an unsigned 32-bit number, as it is written
          (E_OUTOFMEMORY is 0x8007000E)
    name  its name ("E_OUTOFMEMORY"), or its hexadecimal form when it has none
    """

    def __init__(self, code: int, message: str = "") -> None:
        code = int(code) & 0xFFFFFFFF
        self.code = code
        self.name = _name(code)
        super().__init__(code, message)
        self.message = message

    def __str__(self) -> str:
        hex_code = "0x%08X" % self.code
        head = self.name if self.name == hex_code else "%s (%s)" % (self.name, hex_code)
        return "%s: %s" % (self.message, head) if self.message else head

    def __reduce__(self):
        return (type(self), (self.code, self.message))
