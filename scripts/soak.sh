#!/usr/bin/env bash
# Soak: the real program under Xvfb for CARDS cards (default 2000) of
# scripts/soak-deck.json, a fast virtual reader whose deck mixes every kind
# of card and fault the reader models. Built RelWithDebInfo into build-soak/.
#
#   scripts/soak.sh [CARDS]
#
# Every 1000 cards it samples the program's resident memory (VmRSS), open
# descriptors and threads, and prints them as a table. It fails, with one
# line saying why, when memory has grown by more than 5 MB since the first
# sample (1000 cards), when descriptors or threads have grown at all since
# then, when the program dies or does not close cleanly at the end, or when
# no card has come for 10 s.
#
# The script is also the user in front of the window: it answers each
# contactless card's identifier box (the reader's person holds the card to
# the unit until the program's answer makes it beep), and every 50 cards it
# presses Encode and then Eject. No stripe in the deck can be written, so
# every encode fails.
#
# Settings (environment): SOAK_SAMPLE_CARDS (1000) cards between samples,
# SOAK_ENCODE_CARDS (50) cards between encodes, SOAK_KEEP=1 keeps the
# working folder (event log, device trace, stderr), which a failed run
# always keeps.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

usage() {
    echo "usage: scripts/soak.sh [CARDS]   (default 2000)" >&2
    exit 2
}
[ $# -le 1 ] || usage
target=${1:-2000}
[[ $target =~ ^[1-9][0-9]{0,6}$ ]] || usage
every=${SOAK_SAMPLE_CARDS:-1000}
encode_every=${SOAK_ENCODE_CARDS:-50}
[[ $every =~ ^[1-9][0-9]*$ && $encode_every =~ ^[1-9][0-9]*$ ]] || {
    echo "soak: SOAK_SAMPLE_CARDS and SOAK_ENCODE_CARDS take a whole number above 0" >&2
    exit 2
}

build=$root/build-soak
# Every delay of the hand is 1 ms but the early pull's: 300 ms, so that the
# program's status poll (every 200 ms) sees that card in the slot.
deck=$root/scripts/soak-deck.json
device=Soak_M4
screen=1280x1024x24
stall_ms=10000
rss_growth_kb=5120

# The deck's reader stops answering after this many requests on a handle;
# the program finds it lost and opens it again.
hang=$(grep -o '"hangAfterRequests": *[0-9]*' "$deck" | grep -o '[0-9]*$' || echo 0)

# --- build ------------------------------------------------------------------

scripts/setup.sh
cmake_args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF)
if command -v ccache >/dev/null; then
    cmake_args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" "${cmake_args[@]}" >/dev/null
cmake --build "$build" --target pelmora
program=$(find "$build" -type f -name pelmora -perm -u+x -print | head -n 1)
[ -x "$program" ] || { echo "soak: no pelmora binary in $build" >&2; exit 1; }

# --- processes we start, stopped by their ids on any exit ------------------

work=$(mktemp -d /tmp/pelmora-soak.XXXXXX)
started=()
failed=0
cleanup() {
    local pid
    for pid in "${started[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    if [ "$failed" = 1 ] || [ "${SOAK_KEEP:-0}" = 1 ]; then
        echo "working folder kept in $work" >&2
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT

fail() {
    failed=1
    echo "soak: $*" >&2
    exit 1
}

# shellcheck source=scripts/xvfb-display.sh
source "$root/scripts/xvfb-display.sh"

xdo() { DISPLAY=$display timeout 10 xdotool "$@" 2>/dev/null; }

now_ms() { now=$((${EPOCHREALTIME//[.,]/} / 1000)); }

# --- the program ------------------------------------------------------------

start_display
mkdir -p "$work/config/Pelmora" "$work/runtime"
chmod 700 "$work/runtime"
printf '[Settings]\nDeviceName=%s\n' "$device" >"$work/config/Pelmora/Pelmora.conf"
log=$work/events.log
trace=$work/trace.txt
: >"$log"
(
    cd "$work"
    exec env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$display" HOME="$work" \
        XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
        PELMORA_VREADER_CONFIG="$deck" "$program" --log "$log" --trace "$trace"
) >"$work/stdout.txt" 2>"$work/stderr.txt" &
pid=$!
started+=("$pid")
now_ms
start=$now

alive() {
    local state
    state=$(sed 's/.*) //' /proc/"$pid"/stat 2>/dev/null | awk '{print $1}') || return 1
    [ -n "$state" ] && [ "$state" != Z ]
}
died() {
    local status=0
    wait "$pid" || status=$?
    if ((status > 128)); then
        fail "pelmora died after $cards cards (signal $((status - 128)); stderr in $work/stderr.txt)"
    fi
    fail "pelmora ended by itself after $cards cards (exit status $status; stderr in $work/stderr.txt)"
}

cards=0
main=
for _ in $(seq 200); do
    alive || died
    main=$(xdo search --onlyvisible --name '^Tolvane Picture Demonstration Program' | head -n 1) || true
    [ -n "$main" ] && break
    sleep 0.1
done
[ -n "$main" ] || fail "pelmora showed no window within 20 s"

# Where a main-window button is, from its place on the 11880 x 8580 form
# (twips, src/app/maincontrols.def): the layout scales the form to the
# window, which fills the screen (no window manager).
eval "$(xdo getwindowgeometry --shell "$main")"
# shellcheck disable=SC2153 # X, Y, WIDTH and HEIGHT come from xdotool
win_x=$X win_y=$Y win_w=$WIDTH win_h=$HEIGHT
# (Without --sync: xdotool waits for a pointer move that never comes when
# the pointer is there already.)
click() {
    xdo mousemove $((win_x + $1 * win_w / 11880)) $((win_y + $2 * win_h / 8580)) click 1 || true
}
click_encode() { click 7800 982; }  # btnEncode: 6840 + 1920/2, 720 + 525/2
click_eject() { click 750 8032; }   # btnEject in Frame1: 120 + 150 + 960/2, 7620 + 240 + 345/2

# --- the event log ----------------------------------------------------------

# One card is a card the reader saw at its slot, or one swiped or tapped.
swipes=0 taps=0 boxes=0 losses=0 timeouts=0 ejects=0
encode_ok=0 encode_failed=0 encodes=0
box_due=0 box_since=0 box_answered=0
pending=
exec {log_fd}<"$log"
read_log() {
    local line
    while IFS= read -r line <&"$log_fd"; do
        line=$pending$line
        pending=
        case $line in
        *"  Card at the slot") cards=$((cards + 1)) ;;
        *"  Card ejected") ejects=$((ejects + 1)) ;;
        *"  Magnetic notification:"*) cards=$((cards + 1)) swipes=$((swipes + 1)) ;;
        *"  Contactless card:"*)
            cards=$((cards + 1)) taps=$((taps + 1))
            if [[ $line != *", identifier none" ]]; then
                now_ms
                box_due=1 box_since=$now box_answered=0
            fi
            ;;
        *"  Device lost:"*) losses=$((losses + 1)) ;;
        *"  Card not taken in within 5 s") timeouts=$((timeouts + 1)) ;;
        *"  Encode successful") encode_ok=$((encode_ok + 1)) ;;
        *"  Encode failed"*) encode_failed=$((encode_failed + 1)) ;;
        esac
    done
    pending=$pending$line # a line still being written
}

# --- the user in front of the window ----------------------------------------

# The contactless card's box. The answer goes to the reader on the handle
# open at that moment, and the reader's person waits for the beep however
# long it takes: an answer sent on a handle that has just stopped answering
# would never reach the unit, and the deck would stop for good. So while
# the handle nears its last request the user waits: the program finds the
# reader lost and opens it again, the box still up, and is then answered.
box_margin=30
handle_safe() {
    ((hang == 0)) && return 0
    local handle ops
    handle=$(tail -n 1 "$trace" | awk '{print $3}')
    [ -n "$handle" ] || return 1
    ops=$(grep -c -F " $handle " "$trace") || true
    ((ops < hang - box_margin))
}
answer_box() {
    local box
    box=$(xdo search --onlyvisible --name '^Pelmora$' | head -n 1) || true
    now_ms
    if [ -z "$box" ]; then
        # Answered and gone, or not up after 5 s (nothing to answer).
        ((box_answered || now - box_since > 5000)) && box_due=0
        return 0
    fi
    ((box_answered && now - box_answered < 1000)) && return 0
    handle_safe || return 0
    # Two calls: a key chained to a window that the key press closes leaves
    # xdotool failing before the release, and the X server then repeats the
    # held key into every window that gets the focus.
    xdo windowfocus --sync "$box" || true
    xdo key Return || true
    ((box_answered)) || boxes=$((boxes + 1))
    now_ms
    box_answered=$now
}

# Encode, then Eject: whatever the moment, the card (if any) goes back and
# the cycle goes on. A click that a box kept from the window is made again.
next_encode=$encode_every
encode_step=idle encode_at=0 encode_seen=0 ejects_seen=0
encode() {
    now_ms
    case $encode_step in
    idle)
        ((cards >= next_encode)) || return 0
        encode_seen=$((encode_ok + encode_failed))
        click_encode
        encode_step=written encode_at=$now
        ;;
    written)
        if ((encode_ok + encode_failed > encode_seen)); then
            encodes=$((encodes + 1))
            ejects_seen=$ejects
            click_eject
            encode_step=ejected encode_at=$now
        elif ((now - encode_at > 5000)); then
            click_encode
            encode_at=$now
        fi
        ;;
    ejected)
        if ((ejects > ejects_seen)); then
            next_encode=$((cards + encode_every))
            encode_step=idle
        elif ((now - encode_at > 3000)); then
            click_eject
            encode_at=$now
        fi
        ;;
    esac
}

# --- samples ----------------------------------------------------------------

# Descriptors and threads: the fewest of five looks over half a second, so
# a file the program has open for a moment (the photo it writes) is not
# taken for one it keeps.
sample() {
    local fds threads f t
    fds=1000000 threads=1000000
    for _ in 1 2 3 4 5; do
        f=$(find /proc/"$pid"/fd -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)
        t=$(find /proc/"$pid"/task -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)
        ((f < fds)) && fds=$f
        ((t < threads)) && threads=$t
        sleep 0.1
    done
    rss=$(awk '/^VmRSS:/ {print $2}' /proc/"$pid"/status 2>/dev/null) || true
    if ! alive || [ -z "$rss" ]; then died; fi
    s_fds=$fds s_threads=$threads
    now_ms
    local e=$(((now - start) / 1000))
    printf '%7s | %7s | %9s | %4s | %7s\n' "$cards" "$((e / 60)):$(printf '%02d' $((e % 60)))" \
        "$rss" "$fds" "$threads"
}

echo
echo "Soak: $target cards on $device (scripts/soak-deck.json), display $display, pid $pid"
echo "(three ticks of 200 ms a card, 5 s for the two cards the transport cannot take in:"
echo " about 13 minutes a thousand cards)"
echo
printf '%7s | %7s | %9s | %4s | %7s\n' cards elapsed "VmRSS kB" fds threads
echo "--------|---------|-----------|------|--------"
sample # for reference: before the first card
next_sample=$every
base_rss='' base_fds='' base_threads=''
last_cards=0 last_move=$start

while :; do
    alive || died
    read_log
    now_ms
    if ((cards != last_cards)); then
        last_cards=$cards last_move=$now
    elif ((now - last_move > stall_ms)); then
        fail "stall: no card for $((stall_ms / 1000)) s after $cards cards (event log $log)"
    fi
    ((box_due)) && answer_box
    ((box_due)) || encode

    if ((cards >= next_sample || cards >= target)); then
        sample
        next_sample=$(((cards / every + 1) * every))
        if [ -z "$base_rss" ]; then
            ((cards >= every)) && base_rss=$rss base_fds=$s_fds base_threads=$s_threads
        else
            ((rss - base_rss <= rss_growth_kb)) ||
                fail "memory grew by $((rss - base_rss)) kB between the first sample and $cards cards (limit $rss_growth_kb kB)"
            ((s_fds <= base_fds)) ||
                fail "open descriptors grew from $base_fds to $s_fds between the first sample and $cards cards"
            ((s_threads <= base_threads)) ||
                fail "threads grew from $base_threads to $s_threads between the first sample and $cards cards"
        fi
        ((cards >= target)) && break
    fi
    sleep 0.1
done

now_ms
elapsed=$(((now - start) / 1000))
exec {log_fd}<&-

# The normal close (SIGTERM), within 15 s, with exit status 0.
kill "$pid"
for _ in $(seq 150); do
    alive || break
    sleep 0.1
done
alive && fail "pelmora did not close within 15 s of SIGTERM"
status=0
wait "$pid" || status=$?
((status == 0)) || fail "pelmora closed with exit status $status (stderr in $work/stderr.txt)"

echo
echo "$cards cards in $((elapsed / 60)) min $((elapsed % 60)) s ($((elapsed * 1000 / cards)) ms a card):" \
    "$swipes swiped, $taps tapped ($boxes identifier boxes answered), $timeouts not taken in within 5 s," \
    "$losses times the reader lost and opened again, $encodes encodes ($encode_failed failed," \
    "$encode_ok written); closed cleanly"
[ -n "$base_rss" ] && echo "soak: passed"
[ -n "$base_rss" ] || echo "soak: passed (fewer than $every cards: no growth checked)"
