# Sourced by the scripts: a virtual display and a fresh Wine prefix with a
# persistent server. Call tolvane_wine_start, and tolvane_wine_stop at the end.
# WINEPREFIX may be set by the caller; otherwise one under build/.

tolvane_wine_start() {
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export WINEPREFIX=${WINEPREFIX:-$TOLVANE_ROOT/build/wineprefix}
  if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
    local n=99
    while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
    Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    TOLVANE_XVFB_PID=$!
    export DISPLAY=:$n
    for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
  fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine: making a fresh prefix in $WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    # Debian's Wine does not use its own fonts by default: Tahoma needs them.
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp -n /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    # Unmanaged windows: without a window manager, Wine otherwise waits about
    # 2 s for the withdrawn state whenever a window is hidden or destroyed.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 || true
    # Report Windows 10, as users' machines do.
    winecfg -v win10 >/dev/null 2>&1 || true
    wineserver -w
  fi
  # A persistent server with detached streams: helpers must not hold our pipes.
  setsid wineserver -p </dev/null >/dev/null 2>&1
  setsid wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

tolvane_wine_stop() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  if [ -n "${TOLVANE_XVFB_PID:-}" ]; then kill "$TOLVANE_XVFB_PID" 2>/dev/null || true; fi
}
