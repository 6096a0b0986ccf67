#!/usr/bin/env bash
# Speed of atrdecode on every ATR of pcsc-tools' card list, against
# pcsc-tools' ATR_analysis on the same ATRs. Builds atrdecode in build-bench-atr/
# and installs pcsc-tools (Debian package) when it is missing. Nothing is
# downloaded besides that package: ATR_analysis runs with a home of its own
# whose cached list is fresh, and wget and curl that fail.
#
#   bash scripts/bench-atr.sh [ATR_ANALYSIS_SAMPLE]   (default 200 ATRs)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
list=/usr/share/pcsc/smartcard_list.txt
build=$root/build-bench-atr
sample=${1:-200}

if ! command -v ATR_analysis >/dev/null || [ ! -r "$list" ]; then
    if [ "$(id -u)" -eq 0 ]; then apt=(apt-get); else apt=(sudo apt-get); fi
    DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y --no-install-recommends pcsc-tools
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root/vreader/atr" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    "${launcher[@]}" >/dev/null
cmake --build "$build" --target atrdecode >/dev/null
atrdecode=$build/atrdecode

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every ATR line of the list, patterns with their wildcards made concrete
# (each '.' a 0, a set its first digit, '.*' nothing), repeated to make the
# run long enough to time.
grep -v -e '^#' -e '^[[:space:]]' -e '^$' "$list" |
    sed -e 's/\.\*//g' -e 's/\[\(.\)[^]]*\]/\1/g' -e 's/\./0/g' > "$work/atrs.txt"
count=$(wc -l < "$work/atrs.txt")
rounds=25
for _ in $(seq $rounds); do cat "$work/atrs.txt"; done > "$work/batch.txt"
total=$((count * rounds))

# Wall and CPU seconds (user + system) of one run, output dropped. The
# machine may be shared: the CPU figure is the one that does not depend on
# what else runs.
timed() {
    local TIMEFORMAT='%R %U %S'
    { time "$@" > /dev/null 2>&1 || true; } 2>&1
}

echo "ATRs in $list: $count (batch of $total)"
rate_default=0
for mode in "" "--json"; do
    read -r wall user sys < <(timed "$atrdecode" $mode --list "$list" - < "$work/batch.txt")
    read -r rate cpu_rate < <(awk -v n="$total" -v w="$wall" -v u="$user" -v s="$sys" \
        'BEGIN { printf "%.0f %.0f\n", n / w, n / (u + s) }')
    printf 'atrdecode %-10s %7.3f s wall %9d ATRs/s   %7.3f s CPU %9d ATRs/s\n' \
        "${mode:-(default)}" "$wall" "$rate" "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" "$cpu_rate"
    [ -z "$mode" ] && rate_default=$rate
done

# Standard input is read as it arrives, in constant memory: time and peak
# resident memory (GNU time) over many empty and many bad lines.
stream() {
    local label=$1 line=$2 count=$3 secs kb
    yes "$line" | head -n "$count" |
        /usr/bin/time -o "$work/time" -f '%e %M' "$atrdecode" --no-list > /dev/null 2>&1 || true
    read -r secs kb < <(tail -n 1 "$work/time")
    printf 'atrdecode %-20s %7.3f s wall %9d KB peak memory\n' "$label" "$secs" "$kb"
}
if [ -x /usr/bin/time ]; then
    stream "(50M empty lines)" "" 50000000
    stream "(1M bad lines)" "zz not hex" 1000000
fi

# ATR_analysis takes one ATR a run; a sample of the list is timed.
home=$work/home
mkdir -p "$home/.cache" "$work/bin"
cp "$list" "$home/.cache/smartcard_list.txt"
touch "$home/.cache/smartcard_list.txt"
for tool in wget curl; do
    printf '#!/bin/sh\necho "%s: no network in this benchmark" >&2\nexit 1\n' "$tool" > "$work/bin/$tool"
    chmod +x "$work/bin/$tool"
done
head -n "$sample" "$work/atrs.txt" > "$work/sample.txt"
start=$(date +%s.%N)
while read -r atr; do
    HOME=$home XDG_CACHE_HOME=$home/.cache PATH=$work/bin:$PATH ATR_analysis $atr > /dev/null 2>&1 || true
done < "$work/sample.txt"
end=$(date +%s.%N)
t=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
rate_analysis=$(awk -v n="$sample" -v t="$t" 'BEGIN { print n / t }')
printf 'ATR_analysis         %8.3f s  %10.1f ATRs/s (%d ATRs, one process each)\n' "$t" "$rate_analysis" "$sample"
printf 'ratio (atrdecode default report / ATR_analysis): %.0fx\n' "$(awk -v a="$rate_default" -v b="$rate_analysis" 'BEGIN { print a / b }')"
