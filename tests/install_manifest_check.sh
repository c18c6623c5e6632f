#!/usr/bin/env bash
# make install and make uninstall as a user and a packager mix them, on the build's own
# install under a scratch root: two prefixes, a staged DESTDIR install, a file replaced
# after the install, an uninstall with nothing recorded.
# Usage: install_manifest_check.sh BUILD SCRATCH tools/install_manifest.sh
set -euo pipefail
build=$1 scratch=$2 manifests=$2/manifests
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
rm -rf "$scratch" && mkdir -p "$scratch"
root=$scratch/root
listing() { (cd "$root" && find . -type f | sort); }

# install PREFIX [DESTDIR]: the build installed and recorded as make install does.
install() {
  DESTDIR=${2:-} cmake --install "$build" --component Unspecified --prefix "$1" >/dev/null
  DESTDIR=${2:-} "$tool" "$manifests" "$1" record "$build/install_manifest_Unspecified.txt"
}
# uninstall PREFIX [DESTDIR]: prints what it said, on both streams, then its status.
uninstall() {
  local status=0
  DESTDIR=${2:-} "$tool" "$manifests" "$1" uninstall 2>&1 || status=$?
  echo "status $status"
}
tool=$3

# Two prefixes under one root: uninstalling one leaves the other whole.
install /usr/local "$root"
install /opt/x "$root"
[ "$(listing | grep -c '^./usr/local/')" = 7 ] && [ "$(listing | grep -c '^./opt/x/')" = 7 ] \
  || fail "two installs: $(listing)"
said=$(uninstall /opt/x "$root")
[ "$(grep -c '^Removed ' <<<"$said")" = 8 ] && [[ $said == *"status 0" ]] || fail "uninstall /opt/x said: $said"
[ "$(listing | grep -c .)" = 7 ] && [ -z "$(listing | grep -v '^./usr/local/')" ] || fail "after uninstall /opt/x: $(listing)"
[ ! -e "$root/opt/x/share/talven" ] || fail "the empty data folder of /opt/x is left"

# A file replaced since the install (a package's own, another build's): nothing is removed.
echo "another build" >"$root/usr/local/bin/talvex"
said=$(uninstall /usr/local "$root")
[ "$said" = "make uninstall: nothing removed: $root/usr/local/bin/talvex is no longer the file make install put there
status 1" ] || fail "uninstall over a replaced file said: $said"
[ "$(listing | grep -c .)" = 7 ] || fail "uninstall over a replaced file removed: $(listing)"

# Installed again, it is recorded again; a file removed by hand is no obstacle.
install /usr/local "$root"
rm "$root/usr/local/share/man/man1/talguide.1"
said=$(uninstall /usr/local "$root")
[[ $said == *"status 0" ]] && [ -z "$(listing)" ] || fail "second uninstall said: $said, left: $(listing)"

# A staged install for a package is not the machine's own: an uninstall without its
# DESTDIR finds nothing recorded, says so in one line and removes nothing.
install /usr "$root"
said=$(uninstall /usr)
[ "$said" = "make uninstall: nothing to remove: no make install into /usr was made from this tree
status 0" ] || fail "uninstall without DESTDIR said: $said"
[ "$(listing | grep -c '^./usr/bin/')" = 2 ] || fail "uninstall without DESTDIR removed: $(listing)"
# The same DESTDIR named relative to the current folder is the same install.
said=$(cd "$scratch" && uninstall /usr/ root)
[[ $said == *"status 0" ]] && [ -z "$(listing)" ] || fail "uninstall with DESTDIR=root said: $said, left: $(listing)"
[ -z "$(ls -A "$manifests")" ] || fail "manifests left: $(ls -A "$manifests")"

rm -rf "$scratch"
exit $((failures > 0))
