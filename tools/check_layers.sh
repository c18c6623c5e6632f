#!/usr/bin/env bash
# The layers of README.md's Layout section, checked over the sources: every
# `#include "folder/..."` in a folder names a folder it may use. Every library exposes the
# source root as its include folder, so the compiler lets any header reach any other;
# this is what keeps the layers. Keep the table below and the Layout section true together.
#
#   tools/check_layers.sh [SOURCE_ROOT]   exit 0 when every include keeps to the layers,
#                                         1 with one line per include that does not
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

# What each folder's own sources may include. Calls go downward only; the terminal stands
# beside the PC, which knows nothing of it; TALGUIDE shares nothing with TALVEX.
declare -A may=(
  [pc]="pc"
  [terminal]="terminal pc"
  [services]="services pc"
  [textwindows]="textwindows services pc"
  [talvex]="talvex textwindows services pc"
  [talguide]="talguide pc"
  [testbench]="testbench talvex talguide textwindows services pc"
  [tools]="tools talvex textwindows services pc"
)
# Only a program's start puts the PC on the terminal or hands its options to the
# terminal's parser of the command line: main.cpp, TALVEX's options (command_line.cpp)
# and the watch mode. Their headers keep the terminal to themselves.
starts=" talvex/main.cpp talvex/command_line.cpp talvex/watch.cpp talguide/main.cpp "
# A folder's unit tests (its tests/) may use the test bench and the help source's reader
# besides what the folder may. tests/, fuzz/ and bench/ stand above everything and may
# include anything; nothing else may include them.

failures=0
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  [[ ${rest#*:} =~ \"([^\"]+)\" ]] && included=${BASH_REMATCH[1]}
  folder=${file%%/*}
  target=${included%%/*}
  allowed=${may[$folder]}
  case $file in
    */tests/*) allowed+=" testbench tools" ;;
  esac
  if [ "$target" = terminal ] && [[ $starts == *" $file "* ]]; then continue; fi
  if [[ " $allowed " != *" $target "* ]]; then
    echo "$file:$line: includes $included, but $folder/ may use only: $allowed" >&2
    failures=$((failures + 1))
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]+/' \
           --include='*.cpp' --include='*.h' "${!may[@]}")

if [ "$failures" -gt 0 ]; then
  echo "check_layers: $failures include(s) against the layers of README.md's Layout" >&2
  exit 1
fi
