#!/usr/bin/env bash
# Starts the program on the user's machine folder; explains what to do without a display.
set -u
bin="$1"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'MSG'
Kestrelvane needs a display, and none is set (DISPLAY and WAYLAND_DISPLAY are empty).
  - On a desktop, run `make run` from a terminal inside the graphical session.
  - On a machine without a screen, start it under a virtual X server:
        xvfb-run -a -s "-screen 0 1280x900x24" make run
  - Or use Qt's offscreen platform (nothing is shown, scripts and screenshots still work):
        QT_QPA_PLATFORM=offscreen make run
MSG
  exit 2
fi
shift
exec "$bin" "$@"
