#!/usr/bin/env bash
# Compares the names the shared library exports with the documented list. Instantiations of the standard
# library that the compiler emits as weak symbols are not ours and are left out, and so are the destructors
# of our explicitly instantiated class templates: they are defaulted inline in the header, and whether an
# explicit instantiation exports them is the compiler's choice (clang does, GCC hides them as inline), so the
# list is the same with either compiler.
set -euo pipefail
lib=$1
expected=$2
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
nm -D --defined-only -C "$lib" | awk '$2 ~ /^[TWVDBRuiv]$/ { $1 = ""; $2 = ""; sub(/^  /, ""); print }' |
  grep -Ev '^(_init|_fini|_edata|_end|__bss_start)$' |
  grep -Ev '>::~[A-Za-z_][A-Za-z0-9_]*\(\)$' |
  awk '/^decltype \(/ && / std::[A-Za-z_]/ { next }
       { head = $0; sub(/\(.*/, "", head); if (head !~ /(^|[ <,])(std|__gnu_cxx|__cxxabiv1)::/) print }' |
  LC_ALL=C sort -u > "$actual"
if ! diff -u "$expected" "$actual"; then
  echo "exported symbols differ from $expected (- documented, + exported)" >&2
  exit 1
fi
echo "exported symbols match ($(wc -l < "$actual") names)"
