#!/bin/sh
# The .deb that cpack -G DEB builds: its files and modes, its maintainer
# scripts, and (where no Hedgerow is installed already) a real dpkg -i that
# sets the close helper up as cmake --install does, then dpkg -P.
# Argument: path of the hedgerow binary of a build tree. Exit 77: cannot run here.
set -u

binary=${1:-}
[ -n "$binary" ] && [ -x "$binary" ] || { echo "no hedgerow binary: $binary"; exit 77; }
[ "$(id -u)" -eq 0 ] || { echo "needs root"; exit 77; }
for tool in cpack dpkg dpkg-deb getcap dpkg-shlibdeps; do
  command -v $tool >/dev/null || { echo "needs $tool"; exit 77; }
done

build=$(cd "$(dirname "$binary")" && pwd)
while [ "$build" != / ] && [ ! -f "$build/CMakeCache.txt" ]; do build=$(dirname "$build"); done
[ -f "$build/CMakeCache.txt" ] || { echo "no build tree above $binary"; exit 77; }

work=$(mktemp -d)
group_existed=
getent group hedgerow >/dev/null && group_existed=yes
installed=
cleanup() {
  [ -n "$installed" ] && dpkg -P hedgerow >/dev/null 2>&1
  [ -z "$group_existed" ] && getent group hedgerow >/dev/null && groupdel hedgerow
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$work" > "$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/hedgerow_*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || fail "no .deb in $work"

dpkg-deb --info "$deb" > "$work/info" || fail "dpkg-deb --info"
for field in "Package: hedgerow" "Depends:" "postinst"; do
  grep -q "$field" "$work/info" || fail "control lacks $field"
done
dpkg-deb --contents "$deb" > "$work/contents" || fail "dpkg-deb --contents"
for path in ./usr/bin/hedgerow ./usr/libexec/hedgerow/hedgerow-close-helper \
  ./usr/share/applications/org.example.hedgerow.desktop \
  ./usr/share/metainfo/org.example.hedgerow.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/hedgerow.svg \
  ./usr/share/icons/hicolor/256x256/apps/hedgerow.png ./usr/share/man/man1/hedgerow.1; do
  grep -q " $path\$" "$work/contents" || fail "package lacks $path"
done
grep " ./usr/libexec/hedgerow/hedgerow-close-helper\$" "$work/contents" | grep -q '^-rwxr-x---' ||
  fail "the helper is not mode 0750 in the package"
grep -q 'Guarding.P2P\|ZI2Config' "$work/contents" && fail "the package carries user files"

# A real install only where it disturbs nothing: no Hedgerow on the system yet.
if dpkg -s hedgerow >/dev/null 2>&1 || [ -e /usr/bin/hedgerow ] || [ -e /usr/libexec/hedgerow ]; then
  echo "a Hedgerow is installed here already: dpkg -i skipped"
  exit 0
fi
dpkg -i "$deb" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
installed=yes
helper=/usr/libexec/hedgerow/hedgerow-close-helper
[ "$(stat -c '%U:%G %a' "$helper")" = "root:hedgerow 750" ] ||
  fail "installed helper: $(stat -c '%U:%G %a' "$helper")"
getcap "$helper" | grep -q 'cap_net_admin=ep' || fail "installed helper lacks the capability"
[ -z "$(getcap /usr/bin/hedgerow)" ] || fail "the program holds a capability"
dpkg -P hedgerow > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -P"; }
installed=
[ ! -e /usr/bin/hedgerow ] && [ ! -e "$helper" ] || fail "dpkg -P left files behind"
dpkg -s hedgerow >/dev/null 2>&1 && fail "dpkg -P left the package known"
echo "ok"
