#!/usr/bin/env bash
# make install and make uninstall as a user and a packager mix them, on the build's own
# install under a scratch root: two prefixes, one of them new, a staged DESTDIR install
# put in place, a file replaced after the install, an uninstall with nothing recorded.
# Usage: install_manifest_check.sh BUILD SCRATCH tools/install_manifest.sh
set -euo pipefail
build=$1 scratch=$2
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
rm -rf "$scratch" && mkdir -p "$scratch"
root=$scratch/root
listing() { (cd "$root" && find . -type f | sort); }

# install PREFIX [DESTDIR]: the build installed and recorded as make install does.
install() {
  DESTDIR=${2:-} "$tool" install "$1" "$build/install_manifest_Unspecified.txt" \
    cmake --install "$build" --component Unspecified --prefix "$1"
}
# uninstall PREFIX [DESTDIR]: prints what it said, on both streams, then its status.
uninstall() {
  local status=0
  DESTDIR=${2:-} "$tool" uninstall "$1" 2>&1 || status=$?
  echo "status $status"
}
tool=$3

# A machine's /usr/local as it stands: some folders there already, one with a file of
# another program's in it.
mkdir -p "$root/usr/local/bin" "$root/usr/local/share/man"
echo "another program" >"$root/usr/local/bin/other"

# Two prefixes under one root, the second new: each has its own manifest, and uninstalling
# one leaves the other whole and removes every folder it made, up to the new prefix's
# own parent.
install /usr/local "$root"
install /opt/x "$root"
[ "$(listing | grep -c '^./usr/local/')" = 9 ] && [ "$(listing | grep -c '^./opt/x/')" = 8 ] \
  || fail "two installs: $(listing)"
said=$(uninstall /opt/x "$root")
[ "$(grep -c '^Removed .*[^/]$' <<<"$said")" = 7 ] && [[ $said == *"status 0" ]] || fail "uninstall /opt/x said: $said"
[ "$(grep -c '^Removed .*/$' <<<"$said")" = 9 ] || fail "uninstall /opt/x removed these folders: $said"
[ ! -e "$root/opt" ] || fail "uninstall /opt/x left: $(cd "$root" && find opt)"
[ "$(listing | grep -c .)" = 9 ] && [ -z "$(listing | grep -v '^./usr/local/')" ] || fail "after uninstall /opt/x: $(listing)"

# A file replaced since the install (a package's own, another build's): nothing is removed.
echo "another build" >"$root/usr/local/bin/talvex"
said=$(uninstall /usr/local "$root")
[ "$said" = "make uninstall: nothing removed: $root/usr/local/bin/talvex is no longer the file make install put there
status 1" ] || fail "uninstall over a replaced file said: $said"
[ "$(listing | grep -c .)" = 9 ] || fail "uninstall over a replaced file removed: $(listing)"

# Installed again, it is recorded again, and the folders the first install made are still
# its own; a file removed by hand is no obstacle. The folders that were there before stay.
install /usr/local "$root"
rm "$root/usr/local/share/man/man1/talguide.1"
said=$(uninstall /usr/local "$root")
[[ $said == *"status 0" ]] && [ "$(listing)" = "./usr/local/bin/other" ] || fail "second uninstall said: $said, left: $(listing)"
[ -d "$root/usr/local/share/man" ] && [ ! -e "$root/usr/local/share/man/man1" ] && [ ! -e "$root/usr/local/share/talven" ] \
  || fail "second uninstall left these folders: $(cd "$root" && find . -type d)"

# A staged install for a package, which is then put in place as it stands: its manifest is
# not of an install into the folder it has come to, and nothing is removed there.
stage=$scratch/stage
install /usr "$stage"
said=$(uninstall "$stage/usr")
[ "$said" = "make uninstall: nothing removed: $stage/usr/share/talven/make-install.manifest was written by a make install into /usr under DESTDIR $stage, not into $stage/usr
status 1" ] || fail "uninstall of the staged tree in place said: $said"
[ "$(cd "$stage" && find . -type f | grep -c .)" = 8 ] || fail "uninstall of the staged tree in place removed: $(cd "$stage" && find .)"
# The same DESTDIR named relative to the current folder is the same install, and the
# install made the DESTDIR too.
said=$(cd "$scratch" && uninstall /usr/ stage)
[[ $said == *"status 0" ]] && [ ! -e "$stage" ] || fail "uninstall with DESTDIR=stage said: $said, left: $(find "$stage")"
said=$(uninstall /usr "$stage")
[ "$said" = "make uninstall: nothing to remove: no make install into /usr under DESTDIR $stage
status 0" ] || fail "uninstall with nothing installed said: $said"

rm -rf "$scratch"
exit $((failures > 0))
