#!/usr/bin/env bash
# scripts/pcscd-test-env.sh and the state folder it is given: one that
# others can write (a root-owned 1777 folder with links planted in it), a
# link, a folder of someone else's or under a parent others can change is
# refused with one line and exit status 2, before anything is written in it
# or through a link in it. A private folder of our own is taken.
#   pcscd_test_env_test.sh SCRIPT
set -u
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

fail() {
  echo "FAIL: $*"
  failed=1
}

# refused WHY ARGS...: the script, run with ARGS, refuses for WHY.
refused() {
  local why=$1 out rc
  shift
  out=$(bash "$script" "$@" 2>&1 >/dev/null)
  rc=$?
  [ "$rc" -eq 2 ] || fail "$* exited $rc, not 2: $out"
  [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "$* said more than one line: $out"
  [[ $out == "pcscd-test-env: refusing "*"$why"* ]] || fail "$* did not say \"$why\": $out"
}

victim=$work/victim
echo untouched >"$victim"
private=$work/private
mkdir -m 700 "$private"

# Open to all, as /tmp is, with the files the script writes planted as links.
open=$work/open
mkdir "$open"
chmod 1777 "$open"
ln -s "$victim" "$open/pcscd.log"
ln -s "$victim" "$open/pcscd.pid"
ln -s "$work/elsewhere" "$open/conf"
for command in start stop; do
  refused "writable by group or others" "$command" "$open"
  PELMORA_PCSC_ENV_DIR=$open refused "writable by group or others" "$command"
done
group=$work/group
mkdir -m 770 "$group"
refused "writable by group or others" start "$group"

ln -s "$private" "$work/link"
refused "a symbolic link" start "$work/link"
refused "a symbolic link" stop "$work/link/"
refused "not a folder" start "$victim"

if [ "$(id -u)" = 0 ]; then
  theirs=$work/theirs
  mkdir -m 700 "$theirs"
  chown 65534 "$theirs"
  refused "not owned by" start "$theirs"
else
  refused "not owned by" start /
fi

mkdir -m 777 "$work/swappable"
mkdir -m 700 "$work/swappable/state"
refused "its parent" start "$work/swappable/state"

[ "$(cat "$victim")" = untouched ] || fail "a file was written through a planted link"
[ ! -e "$work/elsewhere" ] || fail "a folder was made through a planted link"
[ -z "$(find "$work" -name reader.conf)" ] || fail "a reader.conf was written"

# A private folder of our own is taken (stop: nothing was started in it).
out=$(bash "$script" stop "$private" 2>&1) || fail "stop $private: $out"

[ "$failed" = 0 ] && echo "pcscd-test-env.sh refuses every unsafe state folder"
exit "$failed"
