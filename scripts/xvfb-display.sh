# shellcheck shell=bash disable=SC2034,SC2154
# Sourced by scripts/bench.sh and scripts/soak.sh: an Xvfb of the caller's
# own on the first free display number from 60. Uses the caller's `screen`
# (WxHxD), `started` (pids to stop on exit) and `fail`; sets `display` and
# `display_pid`.
start_display() {
    local n
    for ((n = 60; n < 100; ++n)); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        Xvfb ":$n" -screen 0 "$screen" -nolisten tcp >/dev/null 2>&1 &
        started+=($!)
        display_pid=$!
        display=:$n
        for _ in $(seq 100); do
            [ -e "/tmp/.X11-unix/X$n" ] && return 0
            sleep 0.05
        done
        fail "Xvfb $display did not start"
    done
    fail "no free display number"
}
