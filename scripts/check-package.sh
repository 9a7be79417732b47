#!/usr/bin/env bash
# Makes the Debian package from an already built tree and checks it: lintian (no errors), the
# desktop entry, the AppStream metadata, the layout and the version. As root it also installs
# the package, runs the installed programs, opens the installed window under Xvfb, upgrades,
# purges, and checks that the data made meanwhile is still there. Everything the programs
# write goes to a private temporary HOME.
# Usage: scripts/check-package.sh [build-dir]   (default build/, as scripts/test.sh leaves it)
set -euo pipefail
cd "$(dirname "$0")/.."
tree="${1:-build}"
started=$SECONDS

fail() {
    echo "check-package: $*" >&2
    exit 1
}
step() { echo "== $*"; }

work="$(mktemp -d)"
installed_by_us=""
cleanup() {
    if [ -n "$installed_by_us" ] && dpkg-query -W -f='${Status}' kestrava 2>/dev/null |
        grep -q "install ok installed"; then
        apt_get purge kestrava >/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

apt_get() {
    DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300 "$@"
}

step "package"
deb="$(scripts/package.sh "$tree" | tail -n 1)"
[ -f "$deb" ] || fail "no package was made"
version="$(sed -n 's/^project(kestrava VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)"
[ "$(basename "$deb")" = "kestrava_${version}_amd64.deb" ] || fail "unexpected name $deb"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"

step "lintian"
lintian --fail-on error "$deb" ||
    fail "lintian found errors"

step "contents"
root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/kestrava usr/bin/kestrava-cli usr/lib/kestrava/libkestrava_app.so \
    usr/share/applications/org.kestrava.Kestrava.desktop \
    usr/share/metainfo/org.kestrava.Kestrava.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/kestrava.svg \
    usr/share/icons/hicolor/{48x48,64x64,128x128,256x256}/apps/kestrava.png \
    usr/share/man/man1/kestrava.1.gz usr/share/man/man1/kestrava-cli.1.gz \
    usr/share/doc/kestrava/copyright usr/share/doc/kestrava/changelog.gz; do
    [ -f "$root/$f" ] || fail "missing /$f"
done
# The program's own library is private: nothing of it in the system's library folders.
if find "$root/usr/lib" -maxdepth 2 -name 'lib*.so*' -not -path '*/lib/kestrava/*' | grep -q .; then
    fail "a shared library outside /usr/lib/kestrava"
fi
readelf -d "$root/usr/bin/kestrava" | grep -q 'R.*PATH.*\[\$ORIGIN/../lib/kestrava\]' ||
    fail "kestrava does not find its library through its run path"
for f in usr/bin/kestrava usr/bin/kestrava-cli usr/lib/kestrava/libkestrava_app.so; do
    readelf -S "$root/$f" | grep -q '\.debug_info' && fail "/$f is not stripped"
done
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "dependencies were not computed"
# The changelog and the metadata speak of this version, on the same day.
changelog="$work/changelog"
gzip -dc "$root/usr/share/doc/kestrava/changelog.gz" >"$changelog"
[ "$(dpkg-parsechangelog -l "$changelog" -S Version)" = "$version" ] ||
    fail "the changelog's newest entry is not $version"
day="$(date -u -d "$(dpkg-parsechangelog -l "$changelog" -S Date)" +%F)"
metainfo="$root/usr/share/metainfo/org.kestrava.Kestrava.metainfo.xml"
grep -q "<release version=\"$version\" date=\"$day\">" "$metainfo" ||
    fail "the metadata's release is not $version of $day"

step "manual pages"
# Every command kestrava-cli lists has its own entry in its manual page.
manual="$(MANWIDTH=200 man -l "$root/usr/share/man/man1/kestrava-cli.1.gz" 2>/dev/null)"
commands="$({ "$tree/kestrava-cli" --help 2>&1 || true; } | sed -n 's/^  \([a-z][a-z-]*\).*/\1/p' | sort -u)"
[ "$(wc -w <<<"$commands")" -ge 10 ] || fail "could not read the command list of kestrava-cli"
for c in $commands; do
    grep -qE "^ {7}$c( |$)" <<<"$manual" || fail "kestrava-cli.1 does not describe '$c'"
done

step "desktop entry and metadata"
desktop-file-validate "$root/usr/share/applications/org.kestrava.Kestrava.desktop" ||
    fail "desktop entry"
appstreamcli validate --no-net "$metainfo" || fail "AppStream metadata"

if [ "$(id -u)" -ne 0 ]; then
    echo "check-package: not root, so the package is not installed here ($((SECONDS - started)) s)"
    exit 0
fi

# Everything the installed programs write lands here, never in a real user's folders.
home="$work/home"
mkdir -p "$home"
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
    XDG_CACHE_HOME="$home/.cache"
shop="$XDG_DATA_HOME/Kestrava/kestrava/kestrava.db"

# Starts the installed window under Xvfb; passes when it is mapped within 30 s and still runs
# two seconds later. $1: where to keep a screenshot of it (when ImageMagick is there).
window_shows() {
    QT_QPA_PLATFORM=xcb \
        xvfb-run -a -s "-screen 0 1366x768x24" bash -c '
        /usr/bin/kestrava >"$1/window.log" 2>&1 &
        pid=$!
        for _ in $(seq 60); do
            if xwininfo -name kestrava 2>/dev/null | grep -q "Map State: IsViewable"; then
                sleep 2  # a few seconds of running
                kill -0 "$pid" 2>/dev/null || exit 1
                # A picture of what showed, for a person to look at.
                if command -v import >/dev/null; then import -window root "$2"; fi
                kill "$pid"
                wait "$pid" 2>/dev/null
                exit 0
            fi
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.5
        done
        kill "$pid" 2>/dev/null
        exit 1' window "$work" "$1" || {
        cat "$work/window.log" >&2
        return 1
    }
}

step "install"
# One installing check at a time on a machine: two would purge each other's package.
exec 9>/tmp/kestrava-package-check.lock
flock 9
[ "$(dpkg-query -W -f='${Status}' kestrava 2>/dev/null)" != "install ok installed" ] ||
    fail "kestrava is installed already; remove it first"
installed_by_us=yes
apt_get install "./${deb#"$PWD"/}" >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log" >&2
    fail "apt-get install"
}
[ "$(command -v kestrava)" = /usr/bin/kestrava ] || fail "kestrava is not on the PATH"
/usr/bin/kestrava-cli --version | grep -qF "$version" || fail "kestrava-cli --version"
[ "$(/usr/bin/kestrava --version)" = "kestrava $version" ] || fail "kestrava --version"
made="$work/made/new.db"
mkdir -p "$(dirname "$made")"
[ "$(/usr/bin/kestrava-cli --db "$made" init)" = 9 ] || fail "kestrava-cli init"

step "installed window"
window_shows "$(dirname "$deb")/installed-window.png" || fail "the installed window did not show"
[ -f "$shop" ] || fail "the window made no database at $shop"

step "upgrade"
# The same package as the next version: what dpkg does on an upgrade.
next="$work/next"
dpkg-deb -R "$deb" "$next"
sed -i "s/^Version: .*/Version: ${version}+1/" "$next/DEBIAN/control"
dpkg-deb --root-owner-group -b "$next" "$work/kestrava_next.deb" >/dev/null
before="$(stat -c %i "$shop") $(sha256sum <"$shop")"
apt_get install "$work/kestrava_next.deb" >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log" >&2
    fail "upgrade"
}
[ "$(dpkg-query -W -f='${Version}' kestrava)" = "${version}+1" ] || fail "the upgrade did not happen"
[ "$(stat -c %i "$shop") $(sha256sum <"$shop")" = "$before" ] || fail "the upgrade touched the data"
window_shows "$(dirname "$deb")/upgraded-window.png" ||
    fail "the window did not show after the upgrade"
[ "$(stat -c %i "$shop")" = "${before%% *}" ] || fail "the window opened another shop after the upgrade"

step "purge"
apt_get purge kestrava >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log" >&2
    fail "apt-get purge"
}
installed_by_us=""
[ ! -e /usr/bin/kestrava ] && [ ! -e /usr/lib/kestrava ] || fail "files left after the purge"
[ -f "$made" ] && [ -f "$shop" ] || fail "the purge removed a database"
[ "$(stat -c %i "$shop")" = "${before%% *}" ] || fail "the purge replaced the database"

echo "check-package: all checks passed ($((SECONDS - started)) s)"
