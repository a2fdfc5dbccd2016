#!/usr/bin/env bash
# The print file against the build of an earlier commit, like for like:
#   bench/pdf_bench.sh BUILD [REFERENCE_BUILD] [ORDERS]
# BUILD and REFERENCE_BUILD are build folders (bin/eoc, lib/eoc/libeoc01.so);
# the reference is the commit to compare with, built beside this one
# (git worktree add ../ref REV && (cd ../ref && scripts/build)). On one
# SQLite demo database (ORDERS orders, seed 7) each prints "Disco" answered
# with print, three times in turn; the rows:
#   wall time   fastest of three, and its ratio to the reference's
#   page-folder operations a page: creates, renames, opens, unlinks of the
#               page images (strace), over the pages printed
#   PDF bytes / the same file with every font file once
#   text        pdftotext of both, the time of day masked: the same or not
#   pixels      both files drawn by pdftoppm at 60 dpi, the pages whose grey
#               levels differ by more than one level somewhere
# and eoc-bench-pdf on the run's page images (the producer's CPU against the
# zlib floor of the same contents).
set -euo pipefail
build=$1
ref=${2:-}
orders=${3:-10000}
scratch=$build/bench-scratch/pdf
rm -rf "$scratch"
mkdir -p "$scratch"
db=$build/bench-data/pdf-$orders.sqlite
mkdir -p "$build/bench-data"
if [ ! -f "$db" ]; then
  "$build/bin/eoc" init-db --db "sqlite:$db" >/dev/null
  "$build/bin/eoc" demo-db --db "sqlite:$db" --orders "$orders" --seed 7 >/dev/null
fi
print() {  # BUILD OUT [wrapper...]
  local b=$1 out=$2
  shift 2
  "$@" "$b/bin/eoc" print --db "sqlite:$db" --company 01 --warehouse 01 --dest Disco \
    --file "$out" --ui unattended --preview print --usuario bench >/dev/null 2>"$out.err"
}
wall() {  # BUILD OUT
  local t0 t1
  t0=$(date +%s.%N)
  print "$1" "$2"
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc
}
min() { sort -g | head -1; }

sides=(new)
[ -n "$ref" ] && sides+=(ref)
declare -A dir=([new]=$build [ref]=$ref) times=()
for round in 1 2 3; do
  for side in "${sides[@]}"; do
    times[$side]+="$(wall "${dir[$side]}" "$scratch/$side.pdf") "
  done
done
pages=$(pdfinfo "$scratch/new.pdf" | awk '/^Pages:/ {print $2}')
echo "$orders orders, $pages pages; fastest of three rounds, in turn"
echo "| row | this build | reference | ratio |"
echo "|---|---|---|---|"
declare -A best ops ratio
for side in "${sides[@]}"; do
  best[$side]=$(tr ' ' '\n' <<<"${times[$side]}" | grep . | min)
  print "${dir[$side]}" "$scratch/$side-traced.pdf" strace -f -qq -o "$scratch/$side.strace" \
    -e trace=open,openat,creat,rename,renameat,renameat2,unlink,unlinkat,link,linkat
  n=$(grep -cE 'page[0-9]{4,}\.wmf' "$scratch/$side.strace" || true)
  ops[$side]=$(echo "scale=2; $n / $pages" | bc)
  ratio[$side]=$(python3 "$(dirname "$0")/pdf_fonts_once.py" "$scratch/$side.pdf")
done
row() { echo "| $1 | $2 | ${3:--} | ${4:--} |"; }
if [ -n "$ref" ]; then
  row "Disco wall time, s" "${best[new]}" "${best[ref]}" "$(echo "scale=2; ${best[new]} / ${best[ref]}" | bc)"
  row "page-image operations a page" "${ops[new]}" "${ops[ref]}"
  row "PDF bytes / each font once" "${ratio[new]}" "${ratio[ref]}"
  mask() { pdftotext -layout "$1" - | sed -E 's/Hora : [0-9]{2}\.[0-9]{2}\.[0-9]{2}/Hora : HH.MM.SS/g'; }
  if cmp -s <(mask "$scratch/new.pdf") <(mask "$scratch/ref.pdf"); then same=yes; else same=no; fi
  row "pdftotext the same (time of day masked)" "$same"
  pdftoppm -r 60 -gray "$scratch/new.pdf" "$scratch/new-page"
  pdftoppm -r 60 -gray "$scratch/ref.pdf" "$scratch/ref-page"
  # The time of day differs between the runs: its box on the page (from
  # the first page's words) is left out of the comparison.
  clock=$(pdftotext -f 1 -l 1 -bbox "$scratch/new.pdf" - |
    sed -nE 's/.*xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">[0-9]{2}\.[0-9]{2}\.[0-9]{2}<.*/\1 \2 \3 \4/p' | head -1)
  row "pages differing by more than one grey level (time of day left out)" \
    "$(python3 "$(dirname "$0")/pgm_diff.py" "$scratch" new-page ref-page 60 $clock)"
else
  row "Disco wall time, s" "${best[new]}"
  row "page-image operations a page" "${ops[new]}"
  row "PDF bytes / each font once" "${ratio[new]}"
fi
# Qt's PDF engine is behind QPdfWriter and a QPrinter (QPrinterInfo only
# lists queues).
producers=$(grep -rlE 'QPdfWriter|QPrinter([^I]|$)' "$(dirname "$0")/../platform" \
  "$(dirname "$0")/../app" "$(dirname "$0")/../tools" --include='*.cc' | wc -l || true)
row "files making PDFs through Qt (QPdfWriter, QPrinter)" "$producers"
# The producer alone, on this build's page images.
"$build/bin/eoc" print --db "sqlite:$db" --company 01 --warehouse 01 --dest MetaFile \
  --file "$scratch/pages/OC" --ui unattended --preview skip --usuario bench >/dev/null 2>&1 ||
  { mkdir -p "$scratch/pages"; "$build/bin/eoc" print --db "sqlite:$db" --company 01 --warehouse 01 \
     --dest MetaFile --file "$scratch/pages/OC" --ui unattended --preview skip --usuario bench >/dev/null; }
"$build/bin/eoc-bench-pdf" "$scratch/pages"
