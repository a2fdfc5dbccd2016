# Sourced by scripts/packages and its test: a library held against an ABI
# dump with abidiff.
#   abi_check LAST_DUMP LIBRARY HEADERS_DIR
# Passes when the library only adds functions or variables (then lists
# them); fails (1) with abidiff's report for anything else: a symbol
# removed, or a change of a function or of a type the headers show.
# abidiff calls a change of a type's layout an ABI change but not an
# incompatible one (status 4, not 8), so any status but 0 without the added
# symbols fails. abidiff reads the library itself: its reader of a dump
# fails on some of our own fresh dumps.
abi_check() {
  local report
  if ! report=$(abidiff --no-added-syms --drop-private-types --headers-dir2 "$3" "$1" "$2" 2>&1); then
    echo "$report"
    return 1
  fi
  abidiff --drop-private-types --headers-dir2 "$3" "$1" "$2" 2>&1 | grep '^ *\[A\]' || true
}
