#!/usr/bin/env bash
# The Debian package as a user gets it: built from this build with CPack,
# unpacked into a scratch root (dpkg -x) and every program run from there;
# the desktop entry, the metainfo and the package itself checked with
# Debian's tools where they are installed. Exit 77 (skipped) where the
# package cannot be built here.
#   package_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1
source=$2

skip() {
    echo "SKIPPED: $*"
    exit 77
}
for tool in dpkg-deb dpkg-shlibdeps file readelf; do
    command -v "$tool" >/dev/null || skip "$tool is missing (scripts/setup.sh installs it)"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

version=$(head -n 1 "$source/VERSION")
deb=$work/out/pelmora_${version}_$(dpkg --print-architecture).deb
if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    # CPack packs what is built; a build of only some targets has no package.
    grep -q "file INSTALL cannot find" "$work/cpack.log" &&
        skip "the programs are not built (cmake --build $build)"
    cat "$work/cpack.log"
    echo "FAIL: cpack could not make the package"
    exit 1
fi
[ -f "$deb" ] || {
    ls "$work/out"
    echo "FAIL: no $(basename "$deb")"
    exit 1
}
pass "built $(basename "$deb")"

# The control fields: version from VERSION, dependencies as dpkg-shlibdeps
# found them, pcscd and pcsc-tools recommended.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = pelmora ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), VERSION says $version"
[ -n "$(field Section)" ] || fail "no Section"
[ -n "$(field Description)" ] || fail "no Description"
for lib in libc6 libqt6widgets6; do
    field Depends | grep -q "\b$lib\b" || fail "Depends lacks $lib: $(field Depends)"
done
for package in pcscd pcsc-tools; do
    field Recommends | grep -q "\b$package\b" || fail "Recommends lacks $package: $(field Recommends)"
done

root=$work/root
dpkg -x "$deb" "$root" || {
    echo "FAIL: dpkg -x"
    exit 1
}
usr=$root/usr

# Every program: in /usr/bin, stripped, with a manual page, and saying its
# name and the one version (without a display: the package is checked on
# machines without one).
programs=()
for exe in "$usr"/bin/*; do
    [ -f "$exe" ] && programs+=("$(basename "$exe")")
done
for program in pelmora atrdecode vreader-vicc; do
    [ -x "$usr/bin/$program" ] || fail "/usr/bin/$program missing"
done
for program in "${programs[@]}"; do
    exe=$usr/bin/$program
    file -b "$exe" | grep -q ', stripped' || fail "$program is not stripped: $(file -b "$exe")"
    got=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$exe" --version 2>&1)
    [ "$got" = "$program $version" ] || fail "$program --version: \"$got\", expected \"$program $version\""
    help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$exe" --help 2>&1)
    status=$?
    if [ $status -ne 0 ] || [ -z "$help" ]; then
        fail "$program --help: exit $status, output: $help"
    fi
    page=$usr/share/man/man1/$program.1.gz
    if [ -f "$page" ] && gzip -t "$page"; then
        zcat "$page" | grep -q "^\.TH " || fail "$page has no .TH line"
    else
        fail "no manual page $program.1.gz"
    fi
done
pass "programs: ${programs[*]}"
env -u DISPLAY "$usr/bin/vreader-vicc" --help | head -n 1 | grep -q '^Usage: vreader-vicc' ||
    fail "vreader-vicc --help has no usage line"

# The documentation: copyright and changelog where Debian wants them, and
# every relative link of the READMEs (pictures among them) resolving in the
# installed copy.
doc=$usr/share/doc/pelmora
[ -f "$doc/copyright" ] || fail "no $doc/copyright"
gzip -t "$doc/changelog.gz" 2>/dev/null || fail "no changelog.gz in $doc"
for readme in README.md vreader/README.md; do
    [ -f "$doc/$readme" ] || {
        fail "no $readme in $doc"
        continue
    }
    while IFS= read -r target; do
        [ -e "$(dirname "$doc/$readme")/$target" ] || fail "$readme links to $target, missing in the installed copy"
    done < <(grep -o '\](\([^):# ]*\)' "$doc/$readme" | sed 's/^](//')
done

# The desktop entry: valid without a hint, its program and icon in the
# package.
desktop=$usr/share/applications/pelmora.desktop
if [ ! -f "$desktop" ]; then
    fail "no $desktop"
else
    exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    [ -x "$usr/bin/$exec_name" ] || fail "desktop entry runs $exec_name, not in /usr/bin"
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    compgen -G "$usr/share/icons/hicolor/*/apps/$icon.*" >/dev/null || fail "no icon $icon"
    if command -v desktop-file-validate >/dev/null; then
        if out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ]; then
            pass "desktop-file-validate"
        else
            fail "desktop-file-validate: $out"
        fi
    else
        echo "note: desktop-file-validate missing (Debian package desktop-file-utils): not run"
    fi
fi

# The AppStream metainfo, validated in the installed tree (with the desktop
# entry it launches).
if ! compgen -G "$usr/share/metainfo/*.metainfo.xml" >/dev/null; then
    fail "no metainfo in /usr/share/metainfo"
elif ! grep -qs '<launchable type="desktop-id">pelmora.desktop</launchable>' "$usr"/share/metainfo/*.metainfo.xml; then
    fail "the metainfo does not launch pelmora.desktop"
fi
if command -v appstreamcli >/dev/null; then
    if appstreamcli validate-tree --no-net "$root" >"$work/appstream.log" 2>&1; then
        pass "appstreamcli validate-tree"
    else
        fail "appstreamcli validate-tree: $(cat "$work/appstream.log")"
    fi
else
    echo "note: appstreamcli missing (Debian package appstream): not run"
fi

# lintian, where installed: no error (warnings allowed).
if command -v lintian >/dev/null; then
    if lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1; then
        pass "lintian: no error"
    else
        fail "lintian reports errors: $(cat "$work/lintian.log")"
    fi
    grep -v 'running with root privileges' "$work/lintian.log"
else
    echo "note: lintian missing: not run"
fi

if [ $failures -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "package checks passed"
