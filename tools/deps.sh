#!/usr/bin/env bash
# Makes sure what the build and the tests need is on the machine. As root it installs
# what is missing with apt-get; otherwise it names the missing packages and stops.
set -euo pipefail

missing=()
need() {  # need <package> <test command...>
  local package=$1
  shift
  if ! "$@" >/dev/null 2>&1; then missing+=("$package"); fi
}
have_header() { [ -e "$1" ]; }

need cmake command -v cmake
need g++ command -v g++
need make command -v make
need libncurses-dev have_header /usr/include/ncursesw/ncurses.h
need libgtest-dev have_header /usr/include/gtest/gtest.h
need libgmock-dev have_header /usr/include/gmock/gmock.h
need libbenchmark-dev have_header /usr/include/benchmark/benchmark.h
need libvterm-dev have_header /usr/include/vterm.h
need tmux command -v tmux
need sbcl command -v sbcl
need dialog command -v dialog
need python3 command -v python3
if [ "${TALVEN_NEED_CLANG:-0}" = 1 ]; then
  need clang command -v clang++
  need libclang-rt-14-dev have_header /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a
fi

if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
  exit 0
fi
echo "Missing packages: ${missing[*]}" >&2
echo "Install them (for example: sudo apt-get install ${missing[*]}) and run make again." >&2
exit 1
