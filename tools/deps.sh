#!/usr/bin/env bash
# Makes sure what a make target needs is on the machine. As root it installs what is
# missing with apt-get, without the packages' recommendations (nothing here needs them);
# otherwise it names the missing packages and stops.
# Usage: deps.sh NEED..., each need one of
#   make   make itself, for ./setup on a machine that has nothing yet
#   build  building and running the two programs (make included)
#   test   the tests (build included)
#   bench  the benchmarks: Google Benchmark, and dialog to compare with (test included)
#   fuzz   the libFuzzer programs: clang and its fuzzer runtime (build included)
#   deb    the Debian package and its checks: the build dependencies (the tests' ones
#          unless DEB_BUILD_PROFILES has nocheck) and the packaging tools
set -euo pipefail

missing=()
need() {  # need <package> <test command...>
  local package=$1
  shift
  if ! "$@" >/dev/null 2>&1; then missing+=("$package"); fi
}
have_file() { [ -e "$1" ]; }
installed() { [ "$(dpkg-query -W -f '${db:Status-Status}' "$1" 2>/dev/null)" = installed ]; }

needs_make() {
  need make command -v make
}

needs_build() {
  need cmake command -v cmake
  need g++ command -v g++
  needs_make
  need libncurses-dev have_file /usr/include/ncursesw/ncurses.h
}

needs_test_tools() {
  need libgtest-dev have_file /usr/include/gtest/gtest.h
  need libvterm-dev have_file /usr/include/vterm.h
  # The terminfo entries the writer's tests read beyond ncurses-base's (st, PuTTY, Konsole,
  # GNOME Terminal).
  need ncurses-term have_file /usr/share/terminfo/s/st-256color
  need tmux command -v tmux
  need sbcl command -v sbcl
  # The emulator round trip: Debian's DOSBox, and nasm for the DOS program that stands in
  # for AutoCAD there.
  need dosbox command -v dosbox
  need nasm command -v nasm
  # --watch without inotify: strace makes it fail.
  need strace command -v strace
  # A full disk, a small tmpfs mounted as root (a minimal Debian has no mount command).
  need mount command -v mount
  # --watch on folders inotify cannot see every writer of, and on a FAT drive: FUSE's
  # bindfs and fusefat, and mkfs.fat for the drive's image.
  need bindfs command -v bindfs
  need fusefat command -v fusefat
  need dosfstools have_file /usr/sbin/mkfs.fat
  # Independent DXF readers for drawings TALVEX wrote: dxflib (C++) and ezdxf's audit.
  need libdxflib-dev have_file /usr/include/dxflib/dl_dxf.h
  need python3-ezdxf /usr/bin/python3 -c "import ezdxf"
}

needs_test() {
  needs_build
  needs_test_tools
}

needs_bench() {
  needs_test
  need libbenchmark-dev have_file /usr/include/benchmark/benchmark.h
  need dialog command -v dialog
}

# The fuzzer runtime of the clang that is installed, wherever its version keeps it;
# without any clang, Debian's default one.
needs_fuzz() {
  needs_build
  need clang command -v clang++
  if command -v clang++ >/dev/null 2>&1; then
    local runtime major
    runtime="$(clang++ --print-runtime-dir)/libclang_rt.fuzzer-$(uname -m).a"
    major=$(clang++ -dumpversion | cut -d. -f1)
    need "libclang-rt-$major-dev" have_file "$runtime"
  fi
}

needs_deb() {
  needs_build
  [[ " ${DEB_BUILD_PROFILES:-} " == *" nocheck "* ]] || needs_test_tools
  need git command -v git
  need dpkg-dev command -v dpkg-buildpackage
  # What dpkg-buildpackage takes for granted beside the build dependencies (dpkg-dev only
  # recommends it).
  need build-essential installed build-essential
  need debhelper command -v dh
  need lintian command -v lintian
}

[ $# -gt 0 ] || set -- build
for n in "$@"; do
  case $n in
    make | build | test | bench | fuzz | deb) "needs_$n" ;;
    *) echo "deps.sh: unknown need '$n' (make, build, test, bench, fuzz or deb)" >&2; exit 2 ;;
  esac
done

if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
# Once each, in the order first asked for.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  # Without clang at first, the runtime is known only now.
  if [[ " ${missing[*]} " == *" clang "* ]]; then exec "$0" "$@"; fi
  exit 0
fi
echo "Missing packages: ${missing[*]}" >&2
echo "Install them (for example: sudo apt-get install ${missing[*]}) and run make again." >&2
exit 1
