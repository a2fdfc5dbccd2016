# Sourced by scripts/packages and scripts/abi-dump: the tree configured as
# Debian builds packages (all its hardening flags, -g among them, installed
# to /usr, Release, no tests), and the ABI of libeochost as abidw sees it.
#   release_configure BUILD_DIR      (run from the top of the tree)
#   abi_dump LIBRARY OUT_FILE.xz
release_configure() {
  local flags_of
  flags_of() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS="$(flags_of CPPFLAGS) $(flags_of CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(flags_of LDFLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(flags_of LDFLAGS)" \
    >/dev/null
}

# The types and functions the installed headers declare (include/), without
# the path of the file it was read from, so the dump kept in the tree does
# not change with the folder it was made in; compressed (8 MB of XML, 0.3 MB
# with xz).
abi_dump() {
  local plain=${2%.xz}
  abidw --no-corpus-path --headers-dir include --drop-private-types --out-file "$plain" "$1"
  xz -9 -f "$plain"
}
