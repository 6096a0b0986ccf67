#!/usr/bin/env bash
# Benchmark: the real program against a bare Qt window with the same two
# timers, both under Xvfb, built RelWithDebInfo with frame pointers into
# build-bench/. Prints the raw figures of every run and a table of medians.
#
# Settings (environment): BENCH_RUNS (3), BENCH_IDLE_SECONDS (10),
# BENCH_CYCLE_SECONDS (20), BENCH_SETTLE_SECONDS (3), BENCH_KEEP=1 keeps the
# working folders (event logs, settings, stderr) and prints where they are.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

runs=${BENCH_RUNS:-3}
idle_s=${BENCH_IDLE_SECONDS:-10}
cycle_s=${BENCH_CYCLE_SECONDS:-20}
settle_s=${BENCH_SETTLE_SECONDS:-3}
build=$root/build-bench
screen=1280x1024x24
# The photo of bench/cycle.json's card, which the bare window's photo
# progress display steps through as well (31 chunks of at most 112 bytes).
photo_bytes=3438

# --- build ------------------------------------------------------------------

scripts/setup.sh
flags=-fno-omit-frame-pointer
cmake_args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags")
if command -v ccache >/dev/null; then
    cmake_args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" "${cmake_args[@]}" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target pelmora
cmake -S bench -B "$build/bench" "${cmake_args[@]}" >/dev/null
cmake --build "$build/bench"

program=$(find "$build" -path "$build/bench" -prune -o -type f -name pelmora -perm -u+x -print | head -n 1)
bare=$build/bench/bench-barewindow
mapwatch=$build/bench/bench-mapwatch
[ -x "$program" ] || { echo "bench: no pelmora binary in $build" >&2; exit 1; }

# --- processes we start, stopped by their ids on any exit ------------------

work=$(mktemp -d /tmp/pelmora-bench.XXXXXX)
started=()
cleanup() {
    local pid
    for pid in "${started[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    if [ "${BENCH_KEEP:-0}" = 1 ]; then
        echo "working folders kept in $work"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT

fail() { echo "bench: $*" >&2; exit 1; }

# An Xvfb of our own on the first free display number from 60; sets $display.
# shellcheck source=scripts/xvfb-display.sh
source "$root/scripts/xvfb-display.sh"

stop_display() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# CPU time of a process in ms, all its threads: the scheduler's nanosecond
# run time. The clock ticks of /proc/PID/stat (10 ms) are too coarse for an
# idle window, which spends a few ms in ten seconds.
cpu_ms() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ns += $1} END {printf "%.3f", ns / 1e6}'
}
# The same from /proc/PID/stat (utime + stime), in ms, as a cross-check.
tick_ms=$((1000 / $(getconf CLK_TCK)))
stat_ms() {
    sed 's/.*) //' /proc/"$1"/stat | awk -v t="$tick_ms" '{print ($12 + $13) * t}'
}
rss_kb() {
    awk '/^VmRSS:/ {print $2}' /proc/"$1"/status
}

# launch DIR DISPLAY DEVICE|- PROGRAM [ARG...]: starts PROGRAM in DIR (its
# working folder and private settings) under the map watcher; sets $pid (the
# program), $watcher and $mapped_ms. DEVICE "-": the bare window, no reader
# configuration; otherwise the program keeps its event log in DIR/events.log.
launch() {
    local dir=$1 disp=$2 device=$3 exe=$4 config= args=("${@:5}")
    mkdir -p "$dir/config/Pelmora"
    if [ "$device" != - ]; then
        printf '[Settings]\nDeviceName=%s\n' "$device" >"$dir/config/Pelmora/Pelmora.conf"
        config=$dir/vreader.json
        args+=(--log "$dir/events.log")
    fi
    : >"$dir/watch.txt"
    (
        cd "$dir"
        exec env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$disp" HOME="$dir" \
            XDG_CONFIG_HOME="$dir/config" \
            PELMORA_VREADER_CONFIG="$config" "$mapwatch" "$exe" "${args[@]}"
    ) >"$dir/watch.txt" 2>"$dir/stderr.txt" &
    watcher=$!
    started+=("$watcher")
    pid= mapped_ms=
    for _ in $(seq 700); do
        pid=$(awk '/^pid / {print $2}' "$dir/watch.txt")
        mapped_ms=$(awk '/^mapped_ms / {print $2}' "$dir/watch.txt")
        [ -n "$mapped_ms" ] && break
        sleep 0.05
    done
    [ -n "$pid" ] && started+=("$pid")
    [ -n "$mapped_ms" ] && [ "$mapped_ms" != none ] || fail "$exe mapped no window (see $dir/stderr.txt)"
}

# stop PID WATCHER: the normal close (SIGTERM), then the watcher collects it.
stop() {
    kill "$1" 2>/dev/null || true
    wait "$2" 2>/dev/null || true
}

# reader_config NAME DIR: the configuration bench/NAME.json for DIR.
reader_config() {
    cp "bench/$1.json" "$2/vreader.json"
}

wait_for_line() {
    local file=$1 what=$2
    for _ in $(seq 200); do
        grep -q -- "$what" "$file" 2>/dev/null && return 0
        sleep 0.05
    done
    fail "no \"$what\" in $file"
}

# One card cycle ends with the eject. The event log, not the device trace,
# tells the cycles apart: the trace writes a line for every poll and would
# weigh on the figures, the log a few lines a card.
eject='Card ejected'
ejects=0
pending=
count_ejects() {
    local line
    while IFS= read -r line <&"$log_fd"; do
        line=$pending$line
        pending=
        [[ $line == *"$eject"* ]] && ejects=$((ejects + 1))
    done
    pending=$pending$line # a line still being written
}
wait_for_eject() {
    local before=$ejects
    for _ in $(seq 600); do
        count_ejects
        [ "$ejects" -gt "$before" ] && return 0
        sleep 0.02
    done
    fail "no card cycle ended within 12 s"
}

# --- the runs ---------------------------------------------------------------

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

echo
echo "Runs: $runs; idle window ${idle_s} s after ${settle_s} s settling; card cycles for ${cycle_s} s"

# A first start of each, untimed, so the runs all find the libraries cached.
start_display
warm=$work/warm
mkdir -p "$warm/p" "$warm/b"
reader_config idle "$warm/p"
launch "$warm/b" "$display" - "$bare"
stop "$pid" "$watcher"
launch "$warm/p" "$display" Bench_Idle "$program"
stop "$pid" "$watcher"
stop_display "$display_pid"

echo "(figures in brackets: the same from /proc/PID/stat clock ticks)"
printf '\n%-3s | %-31s | %-15s | %-17s | %-13s | %-24s | %s\n' run "idle CPU %: Pelmora / bare" "blinking bare" "map ms: P / bare" "RSS MB: P / bare" "cycles, CPU ms per cycle" "bare photo ms"
for ((r = 1; r <= runs; ++r)); do
    start_display
    display_bare=$display xvfb_bare=$display_pid
    start_display
    display_prog=$display xvfb_prog=$display_pid
    start_display
    display_blink=$display xvfb_blink=$display_pid
    dir=$work/run$r
    mkdir -p "$dir/bare" "$dir/blink" "$dir/idle" "$dir/cycle" "$dir/photo"

    # Idle, side by side: the bare window and the program on a reader with no
    # card, each on a display of its own; started one after the other.
    reader_config idle "$dir/idle"
    if ((r % 2)); then
        launch "$dir/bare" "$display_bare" - "$bare"
        bare_pid=$pid bare_watcher=$watcher bare_map=$mapped_ms
        launch "$dir/idle" "$display_prog" Bench_Idle "$program"
        prog_pid=$pid prog_watcher=$watcher prog_map=$mapped_ms
    else
        launch "$dir/idle" "$display_prog" Bench_Idle "$program"
        prog_pid=$pid prog_watcher=$watcher prog_map=$mapped_ms
        launch "$dir/bare" "$display_bare" - "$bare"
        bare_pid=$pid bare_watcher=$watcher bare_map=$mapped_ms
    fi
    # For reference, beside them: the bare window blinking
    # one status panel as the program blinks its status line.
    launch "$dir/blink" "$display_blink" - "$bare" --blink
    blink_pid=$pid blink_watcher=$watcher
    wait_for_line "$dir/idle/events.log" '(handle '
    sleep "$settle_s"
    p0=$(cpu_ms "$prog_pid") b0=$(cpu_ms "$bare_pid") ps0=$(stat_ms "$prog_pid") bs0=$(stat_ms "$bare_pid")
    k0=$(cpu_ms "$blink_pid")
    sleep "$idle_s"
    p1=$(cpu_ms "$prog_pid") b1=$(cpu_ms "$bare_pid") ps1=$(stat_ms "$prog_pid") bs1=$(stat_ms "$bare_pid")
    k1=$(cpu_ms "$blink_pid")
    prog_rss=$(rss_kb "$prog_pid") bare_rss=$(rss_kb "$bare_pid")
    stop "$prog_pid" "$prog_watcher"
    stop "$bare_pid" "$bare_watcher"
    stop "$blink_pid" "$blink_watcher"
    stop_display "$xvfb_blink"
    prog_idle=$(awk -v a="$p0" -v b="$p1" -v s="$idle_s" 'BEGIN {printf "%.3f", (b - a) / (10 * s)}')
    bare_idle=$(awk -v a="$b0" -v b="$b1" -v s="$idle_s" 'BEGIN {printf "%.3f", (b - a) / (10 * s)}')
    blink_idle=$(awk -v a="$k0" -v b="$k1" -v s="$idle_s" 'BEGIN {printf "%.3f", (b - a) / (10 * s)}')
    prog_idle_stat=$(awk -v a="$ps0" -v b="$ps1" -v s="$idle_s" 'BEGIN {printf "%.2f", (b - a) / (10 * s)}')
    bare_idle_stat=$(awk -v a="$bs0" -v b="$bs1" -v s="$idle_s" 'BEGIN {printf "%.2f", (b - a) / (10 * s)}')

    # Card cycles on the fast reader, counted from the event log between two
    # cycle ends, so only whole cycles count.
    reader_config cycle "$dir/cycle"
    launch "$dir/cycle" "$display_prog" Bench_Cycle "$program"
    cycle_pid=$pid cycle_watcher=$watcher
    # Beside it, for reference: the bare window doing nothing but the photo
    # progress display of the same card, once a second.
    launch "$dir/photo" "$display_bare" - "$bare" --photo "$photo_bytes"
    photo_pid=$pid photo_watcher=$watcher
    wait_for_line "$dir/cycle/events.log" '(handle '
    wait_for_line "$dir/photo/watch.txt" '^transfer'
    exec {log_fd}<"$dir/cycle/events.log"
    ejects=0 pending=
    wait_for_eject # a first, warming cycle
    c0=$(cpu_ms "$cycle_pid") cs0=$(stat_ms "$cycle_pid") n0=$ejects start=$SECONDS
    f0=$(cpu_ms "$photo_pid") t0=$(grep -c '^transfer' "$dir/photo/watch.txt")
    while :; do
        wait_for_eject
        ((SECONDS - start >= cycle_s)) && break
    done
    c1=$(cpu_ms "$cycle_pid") cs1=$(stat_ms "$cycle_pid") n1=$ejects
    f1=$(cpu_ms "$photo_pid") t1=$(grep -c '^transfer' "$dir/photo/watch.txt")
    exec {log_fd}<&-
    stop "$cycle_pid" "$cycle_watcher"
    stop "$photo_pid" "$photo_watcher"
    stop_display "$xvfb_bare"
    stop_display "$xvfb_prog"
    [ -s "$dir/cycle/timage1.jpg" ] || fail "the card cycles read no photo (see $dir/cycle)"
    [ "$(stat -c %s "$dir/cycle/timage1.jpg")" = "$photo_bytes" ] ||
        fail "the card's photo is not the $photo_bytes bytes the bare window steps through (see $dir/cycle)"
    cycles=$((n1 - n0))
    per_cycle=$(awk -v a="$c0" -v b="$c1" -v n="$cycles" 'BEGIN {printf "%.2f", (b - a) / n}')
    per_cycle_stat=$(awk -v a="$cs0" -v b="$cs1" -v n="$cycles" 'BEGIN {printf "%.1f", (b - a) / n}')
    ((t1 > t0)) || fail "the bare window made no photo transfer (see $dir/photo)"
    per_transfer=$(awk -v a="$f0" -v b="$f1" -v n="$((t1 - t0))" 'BEGIN {printf "%.2f", (b - a) / n}')

    echo "$prog_idle $bare_idle $prog_map $bare_map $prog_rss $bare_rss $per_cycle $blink_idle $per_transfer" >>"$work/results"
    printf '%-3s | %6s (%5s) / %6s (%5s) | %-15s | %7s / %-7s | %5s / %-5s | %-24s | %s\n' "$r" \
        "$prog_idle" "$prog_idle_stat" "$bare_idle" "$bare_idle_stat" "$blink_idle" "$prog_map" "$bare_map" \
        "$(awk -v k="$prog_rss" 'BEGIN {printf "%.1f", k / 1024}')" \
        "$(awk -v k="$bare_rss" 'BEGIN {printf "%.1f", k / 1024}')" \
        "$cycles, $per_cycle ($per_cycle_stat)" "$per_transfer"
done

# --- the table --------------------------------------------------------------

col() { awk -v c="$1" '{print $c}' "$work/results" | median; }
prog_idle=$(col 1) bare_idle=$(col 2) prog_map=$(col 3) bare_map=$(col 4)
prog_rss=$(col 5) bare_rss=$(col 6) per_cycle=$(col 7) blink_idle=$(col 8) per_transfer=$(col 9)

verdict() { if awk "BEGIN {exit !($1)}"; then echo met; else echo MISSED; fi; }
idle_ratio=$(awk -v p="$prog_idle" -v b="$bare_idle" 'BEGIN {if (b > 0) printf "%.2f", p / b; else print "inf"}')
blink_ratio=$(awk -v p="$prog_idle" -v b="$blink_idle" 'BEGIN {if (b > 0) printf "%.2f", p / b; else print "inf"}')
map_ratio=$(awk -v p="$prog_map" -v b="$bare_map" 'BEGIN {printf "%.2f", p / b}')
rss_diff=$(awk -v p="$prog_rss" -v b="$bare_rss" 'BEGIN {printf "%+.1f", (p - b) / 1024}')
mb() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }

echo
echo "Medians of $runs runs:"
echo
echo "| figure | Pelmora | bare Qt window | ratio / goal |"
echo "|---|---|---|---|"
echo "| idle CPU, reader open, no card (% of one core) | $prog_idle | $bare_idle | ${idle_ratio}x (goal ≤ 1.3x: $(verdict "$prog_idle <= 1.3 * $bare_idle")) |"
echo "| idle CPU, against the bare window blinking one status panel as the program's status line must (% of one core) | $prog_idle | $blink_idle (blinking) | ${blink_ratio}x (for reference, no goal) |"
echo "| program CPU per card cycle (ms) | $per_cycle | – | goal ≤ 8 ms: $(verdict "$per_cycle <= 8") |"
echo "| CPU per card of the bare window doing only the card's photo progress display, 31 steps each repainted at once (ms) | – | $per_transfer | for reference, no goal |"
echo "| exec to window mapped (ms) | $prog_map | $bare_map | ${map_ratio}x (goal < 150 ms: $(verdict "$prog_map < 150")) |"
echo "| resident memory idle (MB) | $(mb "$prog_rss") | $(mb "$bare_rss") | $rss_diff MB (goal ≤ +8 MB: $(verdict "$prog_rss - $bare_rss <= 8 * 1024")) |"
