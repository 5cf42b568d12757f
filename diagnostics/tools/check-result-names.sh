#!/bin/sh
# Cross-checks the result-code names in diagnostics/ResultCodeTables.h against
# the SDK headers winerror.h and olectl.h (Debian: mingw-w64-common). A
# developer's check only: the build and the tests never need the headers.
#
# Usage: check-result-names.sh [include-dir]   (default /usr/share/mingw-w64/include)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
tables="$here/../ResultCodeTables.h"
include=${1:-/usr/share/mingw-w64/include}

if [ ! -f "$include/winerror.h" ] || [ ! -f "$include/olectl.h" ]; then
    echo "SKIP: no winerror.h/olectl.h in $include (apt-get install mingw-w64-common)"
    exit 0
fi
if ! command -v python3 >/dev/null 2>&1; then
    echo "SKIP: python3 not found"
    exit 0
fi

exec python3 - "$tables" "$include/winerror.h" "$include/olectl.h" <<'PY'
import re
import sys

tables_path, *header_paths = sys.argv[1:]

# Every object-like #define of the headers, by name.
definitions = {}
for path in header_paths:
    text = re.sub(r'\\\n', ' ', open(path, encoding='latin-1').read())
    for m in re.finditer(r'^[ \t]*#[ \t]*define[ \t]+([A-Za-z_]\w*)[ \t]+(.+)$', text, re.M):
        body = re.sub(r'/\*.*?\*/|//.*', '', m.group(2)).strip()
        if body:
            definitions.setdefault(m.group(1), []).append(body)

def make_code(severity, facility, code):
    return ((severity << 31) | (facility << 16) | code) & 0xFFFFFFFF

macros = {
    'MAKE_SCODE': make_code,
    'MAKE_HRESULT': make_code,
    'STD_CTL_SCODE': lambda n: make_code(1, 10, n),
    'CUSTOM_CTL_SCODE': lambda n: make_code(1, 10, n),
    '_HRESULT_TYPEDEF_': lambda x: x,
    '__MSABI_LONG': lambda x: x,
}
casts = r'\((?:HRESULT|SCODE|DWORD|LONG|long|unsigned __LONG32|unsigned long|int|ULONG)\)'

def evaluate(body, depth=0):
    if depth > 20:
        raise ValueError(body)
    expr = re.sub(casts, '', body)
    expr = re.sub(r'\b(0[xX][0-9A-Fa-f]+|\d+)[uUlL]+\b', r'\1', expr)
    def word(m):
        w = m.group(0)
        if w in macros:
            return 'M_' + w
        if re.fullmatch(r'0[xX][0-9A-Fa-f]+|\d+', w):
            return w
        if w in definitions:
            return '(%d)' % evaluate(definitions[w][0], depth + 1)
        raise ValueError(w)
    expr = re.sub(r'\b[A-Za-z_]\w*\b', word, expr)
    return eval(expr, {'__builtins__': {}}, {'M_' + k: v for k, v in macros.items()}) & 0xFFFFFFFF

sdk_names = {}  # value -> every name the headers give it
for name, bodies in definitions.items():
    for body in dict.fromkeys(bodies):
        try:
            sdk_names.setdefault(evaluate(body), set()).add(name)
        except Exception:
            pass

rows = []
for m in re.finditer(r'\{\s*(0x[0-9A-Fa-f]{8}|controlCode\((\d+)\))\s*,\s*"(\w+)"\s*\}',
                     open(tables_path).read()):
    value = 0x800A0000 + int(m.group(2)) if m.group(2) else int(m.group(1), 16)
    rows.append((value, m.group(3)))

failures = 0
for value, name in rows:
    names = sdk_names.get(value, set())
    if name not in names:
        print('MISMATCH 0x%08X: table has %s, SDK has %s' % (value, name, sorted(names) or 'nothing'))
        failures += 1
    others = sorted(n for n in names if n != name)
    if others:
        print('chosen   0x%08X: %s (SDK also: %s)' % (value, name, ', '.join(others)))

print('%d names checked, %d mismatches' % (len(rows), failures))
sys.exit(1 if failures else 0)
PY
