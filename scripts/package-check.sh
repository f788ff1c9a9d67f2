#!/usr/bin/env bash
# Builds the Debian package in a Release build of the program alone
# (build-package/), checks its metadata and contents, unpacks it into a
# temporary root and runs that installation once through the window test
# tst_installed: it starts without an error box, checks the sample lab files
# with the expected findings and ends. Also checks the commands in /usr/bin, the
# manual pages, lintian's verdict and a start without Qt's translations.
#   scripts/package-check.sh [TEST_BUILD_DIR] [--apt-install]
# TEST_BUILD_DIR is where tst_installed is built (default build-test).
# --apt-install also installs the package with apt, runs the commands from PATH
# and purges it again: for a machine of its own (CI), not for a developer's.
set -euo pipefail
cd "$(dirname "$0")/.."

test_dir=build-test
apt_install=false
for argument in "$@"; do
  case $argument in
    --apt-install) apt_install=true ;;
    *) test_dir=$argument ;;
  esac
done

# scdoc makes the manual pages; man-db renders them for the check.
bash scripts/setup.sh dpkg-dev desktop-file-utils scdoc lintian man-db
# AppStream's validator only where the system offers it.
if ! command -v appstreamcli >/dev/null && apt-cache show appstream >/dev/null 2>&1; then
  bash scripts/setup.sh appstream || true
fi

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
# Found from the built program, and those it loads at run time: the validator,
# the platform plugins and the German texts of Qt's and QScintilla's own dialogs.
for p in xmlstarlet qt6-qpa-plugins qt6-translations-l10n libqscintilla2-qt6-l10n \
  libqt6widgets6 libqt6gui6 libqt6core6 libqscintilla2-qt6 libpcre2-8-0 libc6; do
  grep -Eq "(^|, )$p[-a-z0-9]*( |,|$)" <<<"$depends" || fail "dependency $p missing: $depends"
done
grep -Eq '(^|, )xdg-utils( |,|$)' <<<"$(field Recommends)" || fail "xdg-utils not recommended"
grep -q 'postrm' <<<"$info" || fail "postrm missing"

echo "== dpkg-deb --contents"
contents=$(dpkg-deb --contents "$deb")
echo "$contents"
entry() { grep -Eq "$1" <<<"$contents" || fail "not in the package: $1"; }
entry "^-rwxr-xr-x root/root .* \./$prefix/dududozid$"
entry "^-rwxr-xr-x root/root .* \./$prefix/dududozid-check$"
entry " \./$prefix/TOOLS/XML\.EXE -> /usr/bin/xmlstarlet$"
entry " \./$prefix/TOOLS/License\.txt$"
entry " \./$prefix/TOOLS/Netzsperre\.xml$"
entry " \./$prefix/TOOLS/licenses/KELB-XML-Dududozid\.txt$"
entry " \./$prefix/XSD/Laborbefund\.xsd$"
for command in dududozid dududozid-check; do
  entry " \./usr/bin/$command -> /$prefix/$command$"
  entry "^-rw-r--r-- root/root .* \./usr/share/man/man1/$command\.1\.gz$"
done
entry " \./usr/share/doc/kelb-xml-dududozid/changelog\.Debian\.gz$"
entry " \./usr/share/lintian/overrides/kelb-xml-dududozid$"
entry " \./usr/share/applications/$app_id\.desktop$"
entry " \./usr/share/metainfo/$app_id\.metainfo\.xml$"
entry " \./usr/share/doc/kelb-xml-dududozid/copyright$"
for size in 16 22 24 32 48 64 128 256; do
  entry " \./usr/share/icons/hicolor/${size}x$size/apps/$app_id\.png$"
done
entry " \./usr/share/icons/hicolor/scalable/apps/$app_id\.svg$"
entry "^-rw-r--r-- root/root .* \./usr/lib/systemd/user/dududozid-beobachter@\.service$"
# Nothing beyond the folder and the desktop's places, all root's, none writable by others,
# and no settings file from a build's run.
awk '{ print $6 }' <<<"$contents" | grep -Ev "^\./($prefix/|usr/(bin|share/(applications|metainfo|icons|doc|man|lintian)|lib/systemd/user)/|(opt|usr|usr/share|usr/lib|usr/lib/systemd)/$)" |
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

echo "== lintian"
# Errors and warnings fail the check; what the override file allows (tags that
# come from keeping the program in one folder under /opt) must still be found,
# so that no override outlives its reason.
lintian_out=$(lintian --tag-display-limit 0 -I --pedantic --show-overrides "$deb" 2>&1) || true
grep -Ev '^[ON]: ' <<<"$lintian_out" || true
echo "overridden (dist/linux/lintian-overrides): $(grep -c '^O: ' <<<"$lintian_out") tags, $(grep '^O: ' <<<"$lintian_out" | awk '{ print $3 }' | sort -u | tr '\n' ' ')"
grep -E '^[EW]: ' <<<"$lintian_out" && fail "lintian reports errors or warnings"
grep -E 'unused-override|mismatched-override' <<<"$lintian_out" && fail "an override that lintian no longer needs"
grep -q '^O: ' <<<"$lintian_out" || fail "lintian did not read the package's overrides"

echo "== the commands in /usr/bin"
# The links are absolute, as Debian wants them between top-level folders: here
# they are followed inside the unpacked tree.
for command in dududozid dududozid-check; do
  target=$(readlink "$root/usr/bin/$command")
  [[ $target == /$prefix/$command ]] || fail "/usr/bin/$command points to $target"
  [[ -x $root$target ]] || fail "/usr/bin/$command: $target not in the package"
done
check_command=$root$(readlink "$root/usr/bin/dududozid-check")
help=$("$check_command" --help) || fail "dududozid-check --help failed"
grep -q '^Aufruf: dududozid-check ' <<<"$help" || fail "dududozid-check --help: $help"
[[ $("$check_command" --hilfe) == "$help" ]] || fail "dududozid-check --hilfe differs from --help"
"$check_command" --version | grep -qF "$version" || fail "dududozid-check --version does not name $version"

echo "== manual pages"
for command in dududozid dududozid-check; do
  page=$root/usr/share/man/man1/$command.1.gz
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "$command.1: $warnings"
  rendered=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$page" 2>/dev/null)
  grep -q "^NAME" <<<"$rendered" && fail "$command.1 has English headings"
  grep -qF "KELB-XML-Dududozid $version" <<<"$rendered" || fail "$command.1 does not name version $version"
  grep -qF "/$prefix/" <<<"$rendered" || fail "$command.1 does not name the installation folder"
done
# Every option the checker's help names is in its manual page.
rendered=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$root/usr/share/man/man1/dududozid-check.1.gz" 2>/dev/null)
options=$(grep -E '^ +-' <<<"$help" | grep -oE '(^|[ ,])--?[A-Za-z0-9][-A-Za-z0-9]*' | tr -d ' ,' | sort -u)
[[ -n $options ]] || fail "no options found in the checker's help"
for option in $options; do
  grep -qE -- "(^|[^-A-Za-z0-9])$option([^-A-Za-z0-9]|$)" <<<"$rendered" ||
    fail "dududozid-check.1 does not document $option"
done
for word in text gnu json jsonl junit sarif BEENDIGUNGSSTATUS 130 '\xC4rger.xml'; do
  grep -qF -- "$word" <<<"$rendered" || fail "dududozid-check.1 does not mention $word"
done

echo "== help page"
# The page names the package's folder; in a copied folder its script names that folder (tst_helppage).
grep -qF "<span class=\"ordner\">/$prefix</span>/XSD/Laborbefund.xsd" "$root/$prefix/TOOLS/ZIDEZEROrezavere.html" ||
  fail "the help page's example paths are not the package's"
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

# Without Qt's translations (a copied folder on a machine without the package's
# dependencies) the program starts all the same, with Qt's English texts. The
# translations are hidden in a mount namespace of this run alone.
translations=$(qtpaths6 --query QT_INSTALL_TRANSLATIONS)
[[ -f $translations/qtbase_de.qm ]] || fail "Qt's German translation is not installed in $translations"
if unshare -r -m true 2>/dev/null; then
  mkdir "$root/no-translations"
  status=0
  XDG_CONFIG_HOME=$root/config QT_QPA_PLATFORM=offscreen unshare -r -m sh -c '
    mount --bind "$1" "$2" && ! test -e "$2/qtbase_de.qm" || exit 99
    exec timeout 3 "$3"' sh "$root/no-translations" "$translations" "$root/$prefix/dududozid" || status=$?
  [[ $status -eq 124 ]] || fail "without Qt's translations the packaged program ended with status $status"
else
  echo "package-check: no mount namespace here, the start without Qt's translations is not checked"
fi

if $apt_install; then
  echo "== apt install"
  if dpkg-query -W -f='${Status}' kelb-xml-dududozid 2>/dev/null | grep -q 'install ok installed'; then
    echo "package-check: kelb-xml-dududozid is installed on this machine already; left as it is, not installed"
  else
    sudo=""
    [[ $(id -u) -eq 0 ]] || sudo="sudo"
    trap '$sudo apt-get purge -y -q kelb-xml-dududozid >/dev/null 2>&1 || true; rm -rf "$root"' EXIT
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=300 "./$deb"
    [[ $(command -v dududozid-check) == /usr/bin/dududozid-check ]] || fail "dududozid-check is not on PATH"
    help=$(env -i PATH=/usr/bin:/bin dududozid-check --help) || fail "dududozid-check --help from PATH failed"
    grep -q '^Aufruf: dududozid-check ' <<<"$help" || fail "dududozid-check --help from PATH: $help"
    env -i PATH=/usr/bin:/bin dududozid-check -s Laborbefund.xsd dist/samples/Laborbefund_gueltig.xml >/dev/null ||
      fail "the installed checker does not pass a valid sample"
    [[ $(man -w dududozid-check) == /usr/share/man/man1/dududozid-check.1.gz ]] || fail "man dududozid-check"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -q -o DPkg::Lock::Timeout=300 kelb-xml-dududozid
    [[ ! -e /$prefix && ! -e /usr/bin/dududozid-check ]] || fail "files left after purge"
  fi
fi
echo "package-check: $deb is fine"
