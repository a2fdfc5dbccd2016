#!/bin/sh
# Builds the example against an installed eoc found through pkg-config:
#   ./build.sh [OUTPUT]          (default: ./print-range)
# (another prefix: PKG_CONFIG_PATH=PREFIX/lib/pkgconfig ./build.sh)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-./print-range}
# shellcheck disable=SC2046  # pkg-config's flags are meant to split
${CXX:-c++} -std=c++20 -Wall -Wextra -O2 -pthread "$here/main.cc" -o "$out" \
  $(pkg-config --cflags --libs eoc)
echo "built $out"
