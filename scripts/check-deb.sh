#!/usr/bin/env bash
# Builds the .deb from a finished build folder and checks it as Debian 12 would take it:
# the files unpack (dpkg -x) into a scratch root, the dependency line names the package of
# every shared library the program links, apt can install it on a machine that has
# nothing yet, the unpacked program runs, and lintian finds no error or warning.
#   check-deb.sh [build-dir]
set -euo pipefail
build="${1:-build}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0
bad() { echo "check-deb: FAIL: $*" >&2; fail=1; }

rm -f "$build"/packages/kestrelvane_*.deb
(cd "$build" && cpack -G DEB >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log" >&2; exit 1; }
deb=$(ls "$build"/packages/kestrelvane_*.deb)
echo "check-deb: $deb"

root="$scratch/root"
dpkg -x "$deb" "$root"
depends=$(dpkg-deb -f "$deb" Depends)
echo "check-deb: Depends: $depends"
[ -x "$root/usr/bin/kestrelvane" ] || bad "no /usr/bin/kestrelvane in the package"

# Every library the program needs, by its package, with a least version (dpkg-shlibdeps).
names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
for lib in $(objdump -p "$root/usr/bin/kestrelvane" | awk '/NEEDED/ {print $2}'); do
  # Every reader takes its whole input: a reader that stops early (awk's exit, head) leaves
  # the writer to die of SIGPIPE, which pipefail turns into a failed check.
  path=$(ldconfig -p | awk -v l="$lib" '!p && $1 == l && /x86-64|x86_64/ {p = $NF} END {print p}')
  [ -n "$path" ] || path=$(ldconfig -p | awk -v l="$lib" '!p && $1 == l {p = $NF} END {print p}')
  pkg=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | awk -F: 'NR == 1 {print $1}') || true
  [ -n "$pkg" ] || pkg=$(dpkg -S "$path" 2>/dev/null | awk -F: 'NR == 1 {print $1}') || true
  if [ -z "$pkg" ]; then bad "no package owns $lib ($path)"; continue; fi
  grep -qx "$pkg" <<<"$names" || bad "$lib comes from $pkg, which Depends does not name"
  grep -qF ", $pkg (>= " <<<", $depends" || bad "$pkg is named without a least version"
done
# What no linked library brings: a Qt platform plugin and the fixed font.
for pkg in qt6-qpa-plugins fonts-dejavu-core; do
  grep -qx "$pkg" <<<"$names" || bad "Depends does not name $pkg"
done

# apt resolves it against an empty package database: a machine with nothing installed.
: >"$scratch/status"
if ! apt-get install -s -o Dir::State::status="$scratch/status" "$(readlink -f "$deb")" \
    >"$scratch/apt.log" 2>&1; then
  cat "$scratch/apt.log" >&2
  bad "apt cannot install the package on an empty system (are the package lists there? apt-get update)"
fi
grep -q '^Inst kestrelvane ' "$scratch/apt.log" || bad "apt would not install kestrelvane"

# The unpacked program.
[ "$("$root/usr/bin/kestrelvane" --version)" = "kestrelvane $(dpkg-deb -f "$deb" Version)" ] ||
  bad "--version of the packaged program: $("$root/usr/bin/kestrelvane" --version)"
printf 'wait\nshow panes\nclose\n' >"$scratch/run.txt"
(cd "$scratch" && env -u DISPLAY -u WAYLAND_DISPLAY KV_HEADLESS=1 KV_MACHINE="$scratch/m" \
  KV_SCRIPT=run.txt KV_TRANSCRIPT=out.txt timeout 60 "$root/usr/bin/kestrelvane" "$root/usr/share") ||
  bad "the packaged program did not run its script"
grep -q '^PANE 0 Source : D:' "$scratch/out.txt" 2>/dev/null || bad "the folder argument is not in the Source pane"

# lintian refuses to be quiet about root; its findings are what counts.
rc=0
lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 || rc=$?
grep -v 'running with root privileges' "$scratch/lintian.log" || true
[ "$rc" -eq 0 ] || bad "lintian found errors or warnings (exit $rc)"

if [ "$fail" -ne 0 ]; then exit 1; fi
echo "check-deb: ok"
