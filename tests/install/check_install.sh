#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR) and checks it as the
# desktop and a user would meet it: every file, the validators, the MIME
# database on the staged files, and the installed programs run.
# usage: check_install.sh BUILD_DIR WORK_DIR
set -uo pipefail
build=$1
work=$2
stage=$work/stage
prefix=/usr
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
need() { command -v "$1" >/dev/null || { echo "FAIL: $1 is not installed (scripts/install-deps.sh)" >&2; exit 1; }; }
for tool in desktop-file-validate appstreamcli update-mime-database xdg-mime mimetype file; do need "$tool"; done

rm -rf "$work"
mkdir -p "$work"
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
  cat "$work/install.log" >&2
  fail "cmake --install"
  exit 1
}
root=$stage$prefix
share=$root/share

expected=(
  bin/quaymark bin/qmtool bin/qmtrace
  share/applications/quaymark.desktop
  share/mime/packages/quaymark.xml
  share/icons/hicolor/scalable/apps/quaymark.svg
  share/icons/hicolor/48x48/apps/quaymark.png
  share/icons/hicolor/128x128/apps/quaymark.png
  share/icons/hicolor/256x256/apps/quaymark.png
  share/metainfo/example.quaymark.Quaymark.metainfo.xml
  share/man/man1/quaymark.1.gz share/man/man1/qmtool.1.gz share/man/man1/qmtrace.1.gz
  share/doc/quaymark/copyright share/doc/quaymark/changelog.gz
)
for f in "${expected[@]}"; do
  [ -s "$root/$f" ] || fail "missing or empty: $prefix/$f"
done
for p in quaymark qmtool qmtrace; do
  [ -x "$root/bin/$p" ] || fail "$p is not executable"
done
# Nothing beyond the list (a stray file would ship in the package too).
extra=$(cd "$root" && find . -type f | sed 's|^\./||' | sort | comm -23 - <(printf '%s\n' "${expected[@]}" | sort))
[ -z "$extra" ] || fail "files nobody expects: $extra"

for size in 48 128 256; do
  file -b "$share/icons/hicolor/${size}x${size}/apps/quaymark.png" | grep -q "PNG image data, $size x $size" ||
    fail "icon ${size}x${size} is not a ${size}-pixel PNG"
done

desktop=$share/applications/quaymark.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'Exec=quaymark %f' "$desktop" || fail "Exec is not 'quaymark %f'"
grep -qx 'Icon=quaymark' "$desktop" || fail "Icon is not quaymark"
for t in application/x-quaymark-kv2 application/x-quaymark-kv1 application/x-quaymark-vdv; do
  grep -q "^MimeType=.*$t;" "$desktop" || fail "desktop entry lacks $t"
done
appstreamcli validate --no-net "$share/metainfo/example.quaymark.Quaymark.metainfo.xml" ||
  fail "appstreamcli validate"

# The manual pages carry the programs' own command lists.
man_text() { gzip -dc "$share/man/man1/$1.1.gz" | sed 's/\\f[BRIP]//g; s/\\-/-/g; s/\\\///g'; }
man_text qmtool | grep -q '^\.TH QMTOOL "1"' || fail "qmtool(1) has no title"
for cmd in convert demo export info results set-result strip; do
  man_text qmtool | grep -q "qmtool $cmd" || fail "qmtool(1) does not list '$cmd'"
done
man_text quaymark | grep -q -- '--version' || fail "quaymark(1) does not list --version"
man_text qmtrace | grep -q '^\.TH QMTRACE "1"' || fail "qmtrace(1) has no title"

# The installed programs run from where they were installed.
export QT_QPA_PLATFORM=offscreen HOME=$work/home XDG_DATA_HOME=$work/home/share XDG_CONFIG_HOME=$work/home/config
mkdir -p "$HOME"
version=$("$root/bin/qmtool" --version) || fail "installed qmtool --version"
echo "$version" | grep -Eq '^Quaymark, Free version [0-9]+\.[0-9]+\.[0-9]+ ' || fail "qmtool --version said: $version"
help=$(env -u DISPLAY QT_QPA_PLATFORM=xcb "$root/bin/quaymark" --help) || fail "installed quaymark --help"
echo "$help" | grep -q '^usage: quaymark \[FILE\]' || fail "quaymark --help said: $help"

# The staged MIME database knows a KV2 file by its bytes, without a suffix,
# and the other kinds by their suffix.
update-mime-database "$share/mime" >"$work/mime.log" 2>&1 || fail "update-mime-database"
"$root/bin/qmtool" demo -o "$work/heat.kv2" --seconds 1 >/dev/null 2>&1 || fail "qmtool demo"
mv "$work/heat.kv2" "$work/heat_without_suffix"
printf 'KVS1' >"$work/old.kv1"
head -c 64 /dev/zero >"$work/capture.vdv"
query() { XDG_DATA_DIRS=$share:/usr/share xdg-mime query filetype "$1"; }
declare -A kinds=([heat_without_suffix]=application/x-quaymark-kv2 [old.kv1]=application/x-quaymark-kv1
  [capture.vdv]=application/x-quaymark-vdv)
for name in "${!kinds[@]}"; do
  got=$(query "$work/$name")
  [ "$got" = "${kinds[$name]}" ] || fail "$name is taken for '$got', not ${kinds[$name]}"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "install checks passed"
