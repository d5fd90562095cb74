#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and checks the installed program as a desktop
# would see it: the menu entry, the metainfo, the icons and both manual pages pass their
# validators, and the installed binary runs a script on its own, away from the build tree.
#   installed_tree_test.sh <build-dir> <version>
set -euo pipefail
build="$1"
version="$2"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
# The prefix of `make install`; scripts/check-deb.sh checks the package's /usr.
prefix=/usr/local
fail=0
bad() { echo "FAIL: $*" >&2; fail=1; }

DESTDIR="$root" cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
  { cat "$scratch/install.log" >&2; exit 1; }

app=org.kestrelvane.Kestrelvane
desktop="$root$prefix/share/applications/$app.desktop"
metainfo="$root$prefix/share/metainfo/$app.metainfo.xml"
for f in bin/kestrelvane "share/applications/$app.desktop" "share/metainfo/$app.metainfo.xml" \
         share/man/man1/kestrelvane.1.gz share/man/fr/man1/kestrelvane.1.gz \
         share/icons/hicolor/scalable/apps/kestrelvane.svg \
         share/doc/kestrelvane/copyright share/doc/kestrelvane/changelog.gz; do
  [ -f "$root$prefix/$f" ] || bad "not installed: $prefix/$f"
done
[ -x "$root$prefix/bin/kestrelvane" ] || bad "the program is not executable"

# Each PNG is of the size its theme folder names.
for s in 16 32 48 256; do
  png="$root$prefix/share/icons/hicolor/${s}x${s}/apps/kestrelvane.png"
  desc=$(file -b "$png" 2>&1)
  case "$desc" in
    "PNG image data, $s x $s, 8-bit/color RGBA"*) ;;
    *) bad "icon ${s}x${s}: $desc" ;;
  esac
done
grep -q '<svg' "$root$prefix/share/icons/hicolor/scalable/apps/kestrelvane.svg" || bad "the SVG icon is no SVG"

# The validators: any remark of theirs is a failure, hints included.
out=$(desktop-file-validate "$desktop" 2>&1) || bad "desktop-file-validate failed"
[ -z "$out" ] || bad "desktop-file-validate: $out"
grep -q '^Name\[fr\]=' "$desktop" || bad "the menu entry has no French name"
grep -q '^Comment\[fr\]=' "$desktop" || bad "the menu entry has no French comment"
grep -q '^Icon=kestrelvane$' "$desktop" || bad "the menu entry names another icon"
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || bad "appstreamcli validate: $out"
grep -q "<release version=\"$version\"" "$metainfo" || bad "the metainfo does not name release $version"

# Both manual pages format without a warning and describe the machine, faults and scripts.
for page in share/man/man1/kestrelvane.1.gz share/man/fr/man1/kestrelvane.1.gz; do
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root$prefix/$page" 2>"$scratch/man.err") ||
    bad "man -l $page failed"
  [ ! -s "$scratch/man.err" ] || bad "man --warnings $page: $(cat "$scratch/man.err")"
  for word in machine.ini .faults KV_SCRIPT KV_TRANSCRIPT KV_HEADLESS --machine "Kestrelvane $version"; do
    grep -qF -- "$word" <<<"$text" || bad "$page does not mention $word"
  done
done
zcat "$root$prefix/share/man/fr/man1/kestrelvane.1.gz" | grep -q '^\.SH FICHIERS DE DÉFAUTS' ||
  bad "the French page is not French"

# The installed program, started from elsewhere with a machine and an image of its own.
bin="$root$prefix/bin/kestrelvane"
work="$scratch/work"
mkdir -p "$work"
[ "$("$bin" --version)" = "kestrelvane $version" ] || bad "--version: $("$bin" --version)"
"$bin" --help | grep -q -- '--machine DIR' || bad "--help does not name --machine"
rc=0
"$bin" --no-such-option 2>/dev/null || rc=$?
[ "$rc" -eq 2 ] || bad "a bad option exits $rc, not 2"

mkfs.fat -C -n INSTALLED "$work/disk.img" 1440 >/dev/null
printf 'wait\nshow panes\nclose\n' >"$work/run.txt"
rc=0
(cd / && env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work" XDG_DATA_HOME="$work/data" KV_HEADLESS=1 \
  KV_SCRIPT="$work/run.txt" KV_TRANSCRIPT="$work/out.txt" timeout 60 "$bin" "$work/disk.img" \
  2>"$work/err.txt") || rc=$?
[ "$rc" -eq 0 ] || bad "the installed program exits $rc: $(cat "$work/err.txt")"
grep -q '^TITLE Kestrelvane pour Windows' "$work/out.txt" || bad "no main window: $(cat "$work/out.txt")"
grep -q '^PANE 0 Source : B:installed' "$work/out.txt" ||
  bad "the image is not in the Source pane: $(cat "$work/out.txt")"
[ -f "$work/data/kestrelvane/machine.ini" ] || bad "no default machine was made"
if grep -q disk.img "$work/data/kestrelvane/machine.ini"; then bad "the image reached machine.ini"; fi

if [ "$fail" -ne 0 ]; then exit 1; fi
echo "installed tree: ok"
