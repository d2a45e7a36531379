#!/usr/bin/env bash
# Checks that a built DLL imports only system DLLs and exports the library's interface.
set -euo pipefail
dll=$1
allowed='^(KERNEL32|ADVAPI32|USER32|OLE32|WININET|MSVCRT|SHELL32|WS2_32|api-ms-win-[a-z0-9-]+)\.dll$'
bad=$(x86_64-w64-mingw32-objdump -p "$dll" | awk '/DLL Name:/ {print $3}' | tr 'a-z' 'A-Z' |
      sed 's/\.DLL$/.dll/' | grep -viE "$allowed" || true)
if [ -n "$bad" ]; then echo "non-system DLLs imported: $bad" >&2; exit 1; fi
exports=$(x86_64-w64-mingw32-objdump -p "$dll" | grep -cE '\] _Z' || true)
echo "imports: $(x86_64-w64-mingw32-objdump -p "$dll" | awk '/DLL Name:/ {printf "%s ", $3}')"
echo "exported C++ symbols: $exports"
[ "$exports" -gt 0 ]
