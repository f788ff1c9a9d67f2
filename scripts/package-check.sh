#!/usr/bin/env bash
# Builds the Debian package in a Release build of the program alone
# (build-package/), checks its metadata and contents, unpacks it into a
# temporary root and runs that installation once through the window test
# tst_installed: it starts without an error box, checks the sample lab files
# with the expected findings and ends.
#   scripts/package-check.sh [TEST_BUILD_DIR]   where tst_installed is built (default build-test)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh dpkg-dev desktop-file-utils
# AppStream's validator only where the system offers it.
if ! command -v appstreamcli >/dev/null && apt-cache show appstream >/dev/null 2>&1; then
  bash scripts/setup.sh appstream || true
fi

test_dir=${1:-build-test}
app_id=de.kelb_labor.dududozid
prefix=opt/kelb-xml-dududozid
version=$(sed -n 's/^project(dududozid VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

fail() {
  echo "package-check: $*" >&2
  exit 1
}

# Files the package holds keep the permissions they are installed with.
umask 022
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DDUDUDOZID_TESTS=OFF -DDUDUDOZID_BENCHMARKS=OFF
rm -f build-package/*.deb
cmake --build build-package -j"$(nproc)" --target package
deb=build-package/kelb-xml-dududozid_${version}-1_amd64.deb
[[ -f $deb ]] || fail "$deb not built"

echo "== dpkg-deb --info"
info=$(dpkg-deb --info "$deb")
echo "$info"
field() { sed -n "s/^ $1: //p" <<<"$info"; }
[[ $(field Package) == kelb-xml-dududozid ]] || fail "package name"
[[ $(field Version) == "${version}-1" ]] || fail "version"
depends=$(field Depends)
# Found from the built program, and the two it loads at run time.
for p in xmlstarlet qt6-qpa-plugins libqt6widgets6 libqt6gui6 libqt6core6 libqscintilla2-qt6 libpcre2-8-0 libc6; do
  grep -Eq "(^|, )$p[-a-z0-9]*( |,|$)" <<<"$depends" || fail "dependency $p missing: $depends"
done
grep -q 'postrm' <<<"$info" || fail "postrm missing"

echo "== dpkg-deb --contents"
contents=$(dpkg-deb --contents "$deb")
echo "$contents"
entry() { grep -Eq "$1" <<<"$contents" || fail "not in the package: $1"; }
entry "^-rwxr-xr-x root/root .* \./$prefix/dududozid$"
entry "^-rwxr-xr-x root/root .* \./$prefix/dududozid-check$"
entry " \./$prefix/TOOLS/XML\.EXE -> /usr/bin/xmlstarlet$"
entry " \./$prefix/TOOLS/License\.txt$"
entry " \./$prefix/TOOLS/licenses/KELB-XML-Dududozid\.txt$"
entry " \./$prefix/XSD/Laborbefund\.xsd$"
entry " \./usr/bin/dududozid -> /$prefix/dududozid$"
entry " \./usr/share/applications/$app_id\.desktop$"
entry " \./usr/share/metainfo/$app_id\.metainfo\.xml$"
entry " \./usr/share/doc/kelb-xml-dududozid/copyright$"
for size in 16 22 24 32 48 64 128 256; do
  entry " \./usr/share/icons/hicolor/${size}x$size/apps/$app_id\.png$"
done
entry " \./usr/share/icons/hicolor/scalable/apps/$app_id\.svg$"
# Nothing beyond the folder and the desktop's places, all root's, none writable by others,
# and no settings file from a build's run.
awk '{ print $6 }' <<<"$contents" | grep -Ev "^\./($prefix/|usr/(bin|share/(applications|metainfo|icons|doc))/|(opt|usr|usr/share)/$)" |
  sed 's/^/stray: /' | grep . && fail "files outside the expected places"
awk '$2 != "root/root"' <<<"$contents" | grep . && fail "files not owned by root"
awk '$1 !~ /^l/ && substr($1, 6, 1) == "w" || $1 !~ /^l/ && substr($1, 9, 1) == "w"' <<<"$contents" | grep . &&
  fail "files writable by group or others"
grep -q 'ZIDEZEROrezavere\.CONF' <<<"$contents" && fail "a settings file is in the package"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

echo "== desktop entry"
desktop=$root/usr/share/applications/$app_id.desktop
desktop-file-validate "$desktop"
grep -qx 'Exec=dududozid %f' "$desktop" || fail "Exec line"
grep -qx 'MimeType=application/xml;text/xml;' "$desktop" || fail "MimeType line"
grep -qx "Icon=$app_id" "$desktop" || fail "Icon line"

if command -v appstreamcli >/dev/null; then
  echo "== AppStream"
  appstreamcli validate --no-net --strict "$root/usr/share/metainfo/$app_id.metainfo.xml"
  appstreamcli validate-tree --no-net "$root"
else
  echo "== AppStream: appstreamcli not available, not validated"
fi

grep -qx 'License: GPL-3.0-or-later' "$root/usr/share/doc/kelb-xml-dududozid/copyright" || fail "copyright licence"
if ldd "$root/$prefix/dududozid" | grep 'not found'; then
  fail "libraries missing"
fi

echo "== the unpacked installation, run once"
test_binary=$test_dir/tests/tst_installed
if [[ ! -x $test_binary ]]; then
  # Configured again where it exists: a folder from an older source may lack the test.
  if [[ -f $test_dir/CMakeCache.txt ]]; then
    cmake -S . -B "$test_dir" >/dev/null
  else
    cmake -S . -B "$test_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  cmake --build "$test_dir" -j"$(nproc)" --target tst_installed
fi
DUDUDOZID_INSTALLED_APPDIR=$root/$prefix QT_QPA_PLATFORM=offscreen "$test_binary"

# The packaged program itself starts and keeps running until it is stopped.
status=0
XDG_CONFIG_HOME=$root/config QT_QPA_PLATFORM=offscreen timeout 3 "$root/$prefix/dududozid" || status=$?
[[ $status -eq 124 ]] || fail "the packaged program ended by itself with status $status"
echo "package-check: $deb is fine"
