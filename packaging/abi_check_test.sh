#!/usr/bin/env bash
# The ABI check of scripts/packages on small real libraries: a last release
# dumped with abidw, then libraries of the same name that add a function
# (passes), remove one, change a parameter, or change the layout of a
# structure the header shows (each fails).
#   abi_check_test.sh
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/lib/abi_check.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/eoc-abi.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

# library NAME HEADER SOURCE: lib/NAME/libdemo.so.1 with its header in inc/NAME/.
library() {
  mkdir -p "$work/inc/$1" "$work/lib/$1"
  printf '%s\n' "$2" >"$work/inc/$1/demo.h"
  printf '#include "demo.h"\n%s\n' "$3" >"$work/lib/$1/demo.cc"
  ${CXX:-c++} -g -O0 -shared -fPIC -Wl,-soname,libdemo.so.1 -I"$work/inc/$1" "$work/lib/$1/demo.cc" \
    -o "$work/lib/$1/libdemo.so.1"
}

library last 'struct Sheet { int pages; }; int Count(const Sheet& s); int Twice(int n);' \
  'int Count(const Sheet& s) { return s.pages; } int Twice(int n) { return 2 * n; }'
abidw --no-corpus-path --headers-dir "$work/inc/last" --drop-private-types \
  --out-file "$work/last.abi" "$work/lib/last/libdemo.so.1" || { echo "abidw failed"; exit 1; }

# name  passes  header  source
cases=(
  "same 0|struct Sheet { int pages; }; int Count(const Sheet& s); int Twice(int n);|int Count(const Sheet& s) { return s.pages; } int Twice(int n) { return 2 * n; }"
  "added 0|struct Sheet { int pages; }; int Count(const Sheet& s); int Twice(int n); int Thrice(int n);|int Count(const Sheet& s) { return s.pages; } int Twice(int n) { return 2 * n; } int Thrice(int n) { return 3 * n; }"
  "removed 1|struct Sheet { int pages; }; int Count(const Sheet& s);|int Count(const Sheet& s) { return s.pages; }"
  "parameter 1|struct Sheet { int pages; }; int Count(const Sheet& s); int Twice(long n);|int Count(const Sheet& s) { return s.pages; } int Twice(long n) { return static_cast<int>(2 * n); }"
  "layout 1|struct Sheet { long copies; int pages; }; int Count(const Sheet& s); int Twice(int n);|int Count(const Sheet& s) { return s.pages; } int Twice(int n) { return 2 * n; }"
)
for row in "${cases[@]}"; do
  IFS='|' read -r head header source <<<"$row"
  read -r name fails <<<"$head"
  library "$name" "$header" "$source" || { echo "abi_check_test: $name does not build"; exit 1; }
  if abi_check "$work/last.abi" "$work/lib/$name/libdemo.so.1" "$work/inc/$name" >"$work/$name.log"; then
    got=0
  else
    got=1
  fi
  if [ "$got" != "$fails" ]; then
    cat "$work/$name.log"
    echo "abi_check_test: $name: expected the check to $([ "$fails" = 1 ] && echo fail || echo pass)"
    failures=$((failures + 1))
  fi
done
[ "$failures" = 0 ]
