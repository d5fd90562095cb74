#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Safe to run again: it only installs what is missing.
#
# When another install holds the package manager's lock, it waits for it (up to
# KV_LOCK_WAIT seconds, 300 by default) instead of failing at once.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libqt6svg6 qt6-qpa-plugins
  libgl-dev
  libgtest-dev libgmock-dev googletest
  libssl-dev zlib1g-dev
  mtools dosfstools gddrescue
  lhasa liblhasa-dev
  fonts-dejavu-core
  xvfb xauth x11-utils
  poppler-utils
  # the print benchmark's standard tool: text to PostScript, then to PDF
  enscript ghostscript
  attr
  gzip
  fdupes python3
  # installing and packaging: validators of the menu entry, the metainfo and the manual
  # page, the .deb tools and its checker
  desktop-file-utils appstream man-db groff-base dpkg-dev file lintian
)

LOCK_WAIT="${KV_LOCK_WAIT:-300}"
APT_GET="${KV_APT_GET:-apt-get}"

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep "install ok installed" >/dev/null; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

# Runs an apt-get command; while it fails because another process holds the package
# manager's lock, tries again every few seconds until LOCK_WAIT seconds have passed.
apt_waiting() {
  local start now err rc said=0
  start=$(date +%s)
  err=$(mktemp)
  while true; do
    rc=0
    $SUDO "$APT_GET" -o DPkg::Lock::Timeout=10 "$@" 2>"$err" || rc=$?
    if [ "$rc" -eq 0 ]; then
      cat "$err" >&2
      rm -f "$err"
      return 0
    fi
    if ! grep -qiE "could not get lock|unable to acquire|unable to lock" "$err"; then
      cat "$err" >&2
      rm -f "$err"
      return "$rc"
    fi
    now=$(date +%s)
    if [ $((now - start)) -ge "$LOCK_WAIT" ]; then
      cat "$err" >&2
      rm -f "$err"
      cat >&2 <<MSG
install-deps: another program is still installing packages (the package manager's lock
is held) after ${LOCK_WAIT} s of waiting. Let it finish (or close the software updater),
then run this script again; KV_LOCK_WAIT=<seconds> waits longer.
MSG
      return 100
    fi
    if [ "$said" -eq 0 ]; then
      echo "install-deps: waiting for another package install to finish (up to ${LOCK_WAIT} s)..." >&2
      said=1
    fi
    sleep "${KV_LOCK_POLL:-5}"
  done
}

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt_waiting update -qq
apt_waiting install -y -qq --no-install-recommends "${missing[@]}"
