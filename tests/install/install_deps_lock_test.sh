#!/usr/bin/env bash
# scripts/install-deps.sh against a stand-in apt-get that reports the package manager's
# lock as held: it waits while the lock is held, goes on when it is released, gives up with
# a clear message after KV_LOCK_WAIT seconds, and does not wait on other failures.
#   install_deps_lock_test.sh <source-dir>
set -euo pipefail
src="$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0
bad() { echo "FAIL: $*" >&2; fail=1; }

fake="$scratch/bin"
mkdir -p "$fake"
# Nothing is installed, so every package is missing.
printf '#!/bin/sh\nexit 1\n' >"$fake/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$fake/sudo"
# The lock is held for the first $HELD calls; $FAILURE, when set, is another error.
cat >"$fake/apt-get" <<'FAKE'
#!/bin/sh
n=$(cat "$CALLS" 2>/dev/null || echo 0)
n=$((n + 1))
echo "$n" >"$CALLS"
echo "$*" >>"$CALLS.log"
if [ -n "${FAILURE:-}" ]; then echo "E: $FAILURE" >&2; exit 100; fi
if [ "$n" -le "$HELD" ]; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
  exit 100
fi
exit 0
FAKE
chmod +x "$fake"/*

run() {  # run <name> <held> <wait> [failure]: exit status into $rc, output into $scratch/<name>.out
  local name="$1"
  rm -f "$scratch/$name.calls" "$scratch/$name.calls.log"
  rc=0
  PATH="$fake:$PATH" KV_APT_GET="$fake/apt-get" CALLS="$scratch/$name.calls" HELD="$2" \
    KV_LOCK_WAIT="$3" KV_LOCK_POLL=0.2 FAILURE="${4:-}" \
    timeout 60 bash "$src/scripts/install-deps.sh" >"$scratch/$name.out" 2>&1 || rc=$?
}

# Held for two tries, then free: update and install both go through.
run released 2 30
[ "$rc" -eq 0 ] || bad "released: exit $rc: $(cat "$scratch/released.out")"
grep -q 'waiting for another package install' "$scratch/released.out" || bad "released: no waiting message"
[ "$(grep -c 'waiting for' "$scratch/released.out")" -eq 1 ] || bad "released: the waiting message repeats"
grep -q '^.*update' "$scratch/released.calls.log" || bad "released: no update"
grep -q 'install -y .*lintian' "$scratch/released.calls.log" || bad "released: no install of the missing packages"

# Never free: gives up after about KV_LOCK_WAIT seconds, saying what to do.
start=$(date +%s)
run held 1000 1
took=$(( $(date +%s) - start ))
[ "$rc" -ne 0 ] || bad "held: exit 0 while the lock was held"
grep -q 'another program is still installing packages' "$scratch/held.out" || bad "held: $(cat "$scratch/held.out")"
grep -q 'KV_LOCK_WAIT' "$scratch/held.out" || bad "held: the message does not say how to wait longer"
[ "$took" -ge 1 ] && [ "$took" -le 20 ] || bad "held: gave up after $took s for a 1 s wait"

# Another failure is reported at once, without waiting.
run other 0 30 "Unable to locate package nosuchthing"
[ "$rc" -eq 100 ] || bad "other: exit $rc"
grep -q 'Unable to locate package nosuchthing' "$scratch/other.out" || bad "other: the error is not shown"
if grep -q 'waiting for' "$scratch/other.out"; then bad "other: waited on an error that is no lock"; fi
[ "$(cat "$scratch/other.calls")" -eq 1 ] || bad "other: apt-get ran $(cat "$scratch/other.calls") times"

if [ "$fail" -ne 0 ]; then exit 1; fi
echo "install-deps lock: ok"
