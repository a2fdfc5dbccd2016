# Sourced by the test scripts: starts a private X server (Xvfb) on a free
# display number for the tests that show real windows, and stops it with
# xvfb_stop. Exports EOC_TEST_XVFB_DISPLAY (":N"); DISPLAY itself is left
# alone, so the other tests keep to Qt's offscreen platform.

xvfb_start() {
  XVFB_DIR=$(mktemp -d /tmp/eoc-xvfb.XXXXXX)
  # Xvfb makes the machine's socket folder when there is none: it goes
  # again with the server, unless another server's socket is in it.
  XVFB_MADE_SOCKETS=
  [ -d /tmp/.X11-unix ] || XVFB_MADE_SOCKETS=1
  local n
  for n in $(seq 90 140); do
    # A display is taken while the server named in its lock file lives; a
    # lock left by a server that was killed is no claim (Xvfb replaces it).
    if [ -e "/tmp/.X$n-lock" ]; then
      local owner
      owner=$(tr -dc '0-9' <"/tmp/.X$n-lock" 2>/dev/null || true)
      [ -n "$owner" ] && kill -0 "$owner" 2>/dev/null && continue
    elif [ -e "/tmp/.X11-unix/X$n" ]; then
      continue
    fi
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset \
      >"$XVFB_DIR/xvfb.log" 2>&1 &
    XVFB_PID=$!
    local i
    for i in $(seq 1 100); do
      [ -S "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    if [ -S "/tmp/.X11-unix/X$n" ] && kill -0 "$XVFB_PID" 2>/dev/null; then
      export EOC_TEST_XVFB_DISPLAY=":$n"
      echo "Xvfb test display $EOC_TEST_XVFB_DISPLAY"
      return 0
    fi
    # Another server took the number first: try the next one.
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
  done
  echo "Xvfb did not start:" >&2
  cat "$XVFB_DIR/xvfb.log" >&2
  xvfb_stop
  return 1
}

xvfb_stop() {
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  XVFB_PID=
  [ -n "${XVFB_DIR:-}" ] && rm -rf "$XVFB_DIR"
  XVFB_DIR=
  [ -n "${XVFB_MADE_SOCKETS:-}" ] && rmdir /tmp/.X11-unix 2>/dev/null
  XVFB_MADE_SOCKETS=
  return 0
}
