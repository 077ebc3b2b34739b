# Sourced by the scripts: a virtual display and a fresh Wine prefix with a
# persistent server. Call tolvane_wine_start, and tolvane_wine_stop at the end;
# tolvane_wine_reset puts the prefix's registry back as it was when it was made.
# WINEPREFIX may be set by the caller; otherwise one under build/.
# Every wait is capped (TOLVANE_WINE_WAIT seconds): a hung Wine ends in a
# message, never in a CI run that stops moving.

TOLVANE_WINE_WAIT=${TOLVANE_WINE_WAIT:-180}

# Waits for this prefix's server and its processes to end, within the cap.
tolvane_wineserver_wait() {
  timeout "$TOLVANE_WINE_WAIT" wineserver -w 2>/dev/null
  local rc=$?
  if [ $rc -eq 124 ]; then
    echo "wine: wineserver -w still waiting after $TOLVANE_WINE_WAIT s; ending the server" >&2
    wineserver -k 2>/dev/null || true
    timeout 30 wineserver -w 2>/dev/null || true
  fi
  return 0
}

# A display of our own on a free number that Xvfb picks itself (-displayfd),
# checked to answer before it is used.
tolvane_xvfb_start() {
  local numfile n=""
  numfile=$(mktemp)
  Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp 7>"$numfile" >/dev/null 2>&1 &
  TOLVANE_XVFB_PID=$!
  for _ in $(seq 300); do
    n=$(tr -dc 0-9 <"$numfile")
    [ -n "$n" ] && break
    kill -0 "$TOLVANE_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$numfile"
  if [ -z "$n" ] || ! timeout 30 xdpyinfo -display ":$n" >/dev/null 2>&1; then
    echo "wine: Xvfb did not start (display '${n}')" >&2
    kill "$TOLVANE_XVFB_PID" 2>/dev/null || true
    TOLVANE_XVFB_PID=
    return 1
  fi
  export DISPLAY=:$n
}

tolvane_wine_start() {
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export WINEPREFIX=${WINEPREFIX:-$TOLVANE_ROOT/build/wineprefix}
  # xdpyinfo (x11-utils) tells whether a display answers; a display that does
  # not is replaced by our own.
  if [ -z "${DISPLAY:-}" ] || ! timeout 30 xdpyinfo >/dev/null 2>&1; then
    tolvane_xvfb_start || return 1
  fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine: making a fresh prefix in $WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    timeout "$TOLVANE_WINE_WAIT" wineboot -i >/dev/null 2>&1 || true
    tolvane_wineserver_wait
    # Debian's Wine does not use its own fonts by default: Tahoma needs them.
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp -n /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    # Unmanaged windows: without a window manager, Wine otherwise waits about
    # 2 s for the withdrawn state whenever a window is hidden or destroyed.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 || true
    # A crash ends the program: winedbg's dialog would wait forever on a
    # display nobody looks at, until the test's timeout.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 || true
    # Report Windows 10, as users' machines do.
    timeout "$TOLVANE_WINE_WAIT" winecfg -v win10 >/dev/null 2>&1 || true
    tolvane_wineserver_wait
    # The registry as made, for tolvane_wine_reset.
    mkdir -p "$WINEPREFIX/.tolvane-clean"
    cp "$WINEPREFIX"/*.reg "$WINEPREFIX/.tolvane-clean/"
  elif ! grep -qs '"ShowCrashDialog"=dword:00000000' "$WINEPREFIX/user.reg"; then
    # A prefix made before the crash dialog was turned off.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 || true
  fi
  # A persistent server with detached streams: helpers must not hold our pipes.
  # One that runs already for this prefix (an earlier shell's) is used as it is:
  # the second start fails, which must not end a script under set -e.
  setsid wineserver -p </dev/null >/dev/null 2>&1 || true
  setsid timeout "$TOLVANE_WINE_WAIT" wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# The registry as it was when the prefix was made: what a test left changed
# (DPI, system colours, the reported build) or a crashed test could not put
# back is gone. The server is stopped for it and started again.
tolvane_wine_reset() {
  if [ ! -d "$WINEPREFIX/.tolvane-clean" ]; then
    echo "wine: no clean registry kept for $WINEPREFIX; left as it is" >&2
    return 0
  fi
  wineserver -k 2>/dev/null || true
  tolvane_wineserver_wait
  cp "$WINEPREFIX/.tolvane-clean/"*.reg "$WINEPREFIX/"
  setsid wineserver -p </dev/null >/dev/null 2>&1
  setsid timeout "$TOLVANE_WINE_WAIT" wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

tolvane_wine_stop() {
  wineserver -k 2>/dev/null || true
  tolvane_wineserver_wait
  if [ -n "${TOLVANE_XVFB_PID:-}" ]; then kill "$TOLVANE_XVFB_PID" 2>/dev/null || true; fi
}
