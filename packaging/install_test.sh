#!/usr/bin/env bash
# Installs the build tree under a temporary prefix and checks what lands
# where: every file of each component, the programs running from the prefix
# through their relative RUNPATH alone, the man page, and the pkg-config and
# CMake packages pointing into the prefix.
#   install_test.sh BUILD_DIR LIBDIR
set -euo pipefail
build=$1
libdir=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/eoc-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "install_test: $*" >&2
  failures=$((failures + 1))
}

# component  files it installs (below the prefix)
components=(
  "program bin/eoc bin/eoc-render $libdir/eoc/libeoc01.so share/man/man1/eoc.1.gz
   share/man/man1/eoc-render.1.gz share/doc/eoc/README.md share/doc/eoc/copyright
   share/doc/eoc/changelog.gz"
  "runtime share/doc/libeochost1/copyright share/doc/libeochost1/changelog.gz"
  "dev $libdir/cmake/eoc/eocConfig.cmake $libdir/cmake/eoc/eocConfigVersion.cmake
   $libdir/cmake/eoc/eocTargets.cmake $libdir/pkgconfig/eoc.pc share/doc/libeoc-dev/copyright"
)
for row in "${components[@]}"; do
  read -r -d '' -a fields <<<"$row" || true
  component=${fields[0]}
  cmake --install "$build" --prefix "$work/$component" --component "$component" >/dev/null
  for f in "${fields[@]:1}"; do
    [ -f "$work/$component/$f" ] || fail "component $component did not install $f"
  done
done
# dev installs the headers cmake/EocHeaders.cmake lists to install, and no other.
top=$(cd "$(dirname "$0")/.." && pwd)
listed=$(sed -n '/^set(EOC_INSTALLED_HEADERS/,/)/s|^ *include/||p' "$top/cmake/EocHeaders.cmake" | sort)
installed=$(cd "$work/dev/include" && find . -type f | sed 's|^\./||' | sort)
[ -n "$listed" ] && [ "$listed" = "$installed" ] ||
  fail "dev installs the headers [$(echo $installed)], not those listed [$(echo $listed)]"
# The library's real file in runtime, its unversioned link in dev.
compgen -G "$work/runtime/$libdir/libeochost.so*" >/dev/null || fail "runtime holds no libeochost.so*"
[ -e "$work/runtime/bin/eoc" ] && fail "runtime holds the program"

prefix=$work/all
cmake --install "$build" --prefix "$prefix" >/dev/null
runpath=$(readelf -d "$prefix/bin/eoc" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ "$runpath" = "\$ORIGIN/../$libdir" ] || fail "bin/eoc has RUNPATH '$runpath', not \$ORIGIN/../$libdir"
for program in eoc eoc-render; do
  env -u LD_LIBRARY_PATH "$prefix/bin/$program" --version >/dev/null ||
    fail "$program does not run from the prefix"
done
man -l "$prefix/share/man/man1/eoc.1.gz" 2>/dev/null | grep -q 'eoc-render' ||
  fail "man page eoc(1) does not render or does not name eoc-render"

flags=$(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config --cflags --libs eoc | sed "s/ *$//")
[ "$flags" = "-I$prefix/include -L$prefix/$libdir -leochost -Wl,-rpath,$prefix/$libdir" ] ||
  fail "pkg-config gives '$flags'"

mkdir "$work/consumer"
cat >"$work/consumer/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.20)
project(consumer LANGUAGES CXX)
find_package(eoc ${want} REQUIRED)
get_target_property(includes eoc::eochost INTERFACE_INCLUDE_DIRECTORIES)
get_target_property(library eoc::eochost LOCATION)
message(STATUS "eoc includes: ${includes}")
message(STATUS "eoc library: ${library}")
EOF
found=$(cmake -S "$work/consumer" -B "$work/consumer/build" -DCMAKE_PREFIX_PATH="$prefix" \
  -Dwant=1.0 2>&1) || fail "find_package(eoc 1.0) fails: $found"
grep -q "eoc includes: $prefix/include" <<<"$found" || fail "eoc::eochost does not include $prefix/include"
grep -q "eoc library: $prefix/$libdir/libeochost.so" <<<"$found" ||
  fail "eoc::eochost is not the library under $prefix/$libdir"
# Another major version is another contract.
cmake -S "$work/consumer" -B "$work/consumer/build2" -DCMAKE_PREFIX_PATH="$prefix" -Dwant=2.0 \
  >/dev/null 2>&1 && fail "find_package(eoc 2.0) accepts version 1"
[ "$failures" = 0 ]
