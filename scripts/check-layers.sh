#!/usr/bin/env bash
# The layers of src/ and of the public headers point one way: each #include of ours must name
# a file of the same layer or of one below it, and two folders of one layer never include each
# other. Outside src/platform/ nothing includes <windows.h> or tests _WIN32 (the export macro
# and the Windows-type headers aside). Exits non-zero with one line per breach.
#
#   formats < platform < base < text < classlib < services < capi, library (the top)
#
# The services are datetime, log, settings, net, launch and regstore. Tests, tools, bindings,
# benchmarks and fuzz targets stand above everything and are not checked.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A rank=(
  [interface]=0 [formats]=1 [platform]=2 [base]=3 [text]=4 [classlib]=5
  [datetime]=6 [log]=6 [settings]=6 [net]=6 [launch]=6 [regstore]=6
  [capi]=7 [library]=7
)

# The folder (layer) each public header belongs to: where it is implemented. The Windows-type,
# internet-type, export and version headers are plain definitions every layer may read.
declare -A header=(
  [api.h]=interface [wintypes.h]=interface [inetdefs.h]=interface [version.h]=interface
  [object.h]=base
  [ctxt.h]=text [fields.h]=text [ptrarray.h]=text [typedptrarray.h]=text
  [exception.h]=classlib [internet.h]=classlib [messagebox.h]=classlib
  [datetime.h]=datetime [dateparse.h]=datetime
  [clock.h]=net [httpget.h]=net [linereader.h]=net
  [log.h]=log [settings.h]=settings [launch.h]=launch
  [regdb.h]=regstore [regdbval.h]=regstore
  [library.h]=library [nativesvc.h]=capi
)

failures=0
fail() {
  echo "check-layers: $*" >&2
  failures=$((failures + 1))
}

# The layer of a file of ours: its folder under src/, or the header's entry.
layer_of_file() {
  case $1 in
    src/*) local rest=${1#src/}; echo "${rest%%/*}" ;;
    include/nativesvc/*) echo "${header[${1##*/}]:-}" ;;
  esac
}

# The layer an #include names: "folder/..." for src/, <nativesvc/x.h> for the public headers.
layer_of_include() {
  case $1 in
    '<nativesvc/'*) local name=${1#<nativesvc/}; echo "${header[${name%>}]:-?}" ;;
    '"'*) local path=${1//\"/}; echo "${path%%/*}" ;;
    *) echo "" ;; # a system or library header
  esac
}

declare -A uses=()
while IFS= read -r file; do
  from=$(layer_of_file "$file")
  if [ -z "$from" ] || [ -z "${rank[$from]:-}" ]; then
    fail "$file: its folder is in no layer (add it to scripts/check-layers.sh)"
    continue
  fi
  while IFS= read -r line; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"][^>"]*[>"]).*/\1/' <<<"$line")
    to=$(layer_of_include "$target")
    [ -z "$to" ] && continue
    if [ -z "${rank[$to]:-}" ]; then
      fail "$file includes $target, which is in no layer"
    elif [ "${rank[$to]}" -gt "${rank[$from]}" ]; then
      fail "$file ($from) includes $target ($to), a layer above it"
    elif [ "$to" != "$from" ]; then
      uses["$from>$to"]="$file includes $target"
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*(<nativesvc/|")' "$file" || true)
done < <(git ls-files --cached --others --exclude-standard -- 'src/*.h' 'src/*.cpp' 'include/nativesvc/*.h')

# Two folders of one layer: one direction only.
for edge in "${!uses[@]}"; do
  from=${edge%%>*} to=${edge##*>}
  if [ -n "${uses["$to>$from"]:-}" ] && [[ "$from" < "$to" ]]; then
    fail "$from and $to include each other: ${uses[$edge]}; ${uses["$to>$from"]}"
  fi
done

# The OS stays in the platform layer.
while IFS= read -r file; do
  case $file in
    src/platform/*|include/nativesvc/api.h|include/nativesvc/wintypes.h|include/nativesvc/nativesvc.h) continue ;;
  esac
  if grep -nE '#[[:space:]]*include[[:space:]]*<windows\.h>|_WIN32' "$file" >/dev/null; then
    fail "$file names <windows.h> or _WIN32 outside the platform layer"
  fi
done < <(git ls-files --cached --others --exclude-standard -- 'src/*.h' 'src/*.cpp' 'include/nativesvc/*.h')

if [ "$failures" -gt 0 ]; then
  echo "check-layers: $failures breach(es)" >&2
  exit 1
fi
echo "check-layers: every include points down"
