#!/usr/bin/env bash
# Checks with readelf that each program was built with the hardening of a distribution's
# packages and against the shared C++ runtime: position-independent (PIE), full RELRO
# (GNU_RELRO and BIND_NOW), the stack protector and _FORTIFY_SOURCE's checked calls; with
# --static-runtime, that it carries its own runtime instead. Says what is missing and
# fails; hardening-check (devscripts) makes the same checks where it is installed, all
# but the control-flow marks: Debian 12's own start files (crt1.o, crti.o) carry none,
# and the linker keeps a mark only when every object has it.
# Usage: check_hardening.sh [--static-runtime] PROGRAM...
set -euo pipefail
runtime=shared
if [ "${1:-}" = --static-runtime ]; then runtime=static; shift; fi
failed=0
for program in "$@"; do
  missing=()
  header=$(readelf --file-header --program-headers --dynamic --wide "$program")
  symbols=$(readelf --dyn-syms --wide "$program")
  grep -q 'Type: *DYN' <<<"$header" || missing+=("PIE")
  grep -q 'GNU_RELRO' <<<"$header" || missing+=("RELRO")
  grep -Eq '\(FLAGS(_1)?\).*\b(BIND_)?NOW\b' <<<"$header" || missing+=("BIND_NOW")
  grep -q '__stack_chk_fail' <<<"$symbols" || missing+=("stack protector")
  grep -Eq '__[a-z_]+_chk\b' <<<"$(grep -v __stack_chk_fail <<<"$symbols")" || missing+=("_FORTIFY_SOURCE")
  if [ $runtime = shared ]; then
    grep -q 'NEEDED.*\[libstdc++\.so' <<<"$header" || missing+=("the shared libstdc++")
  else
    ! grep -q 'NEEDED.*\[libstdc++\.so' <<<"$header" || missing+=("its own C++ runtime")
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    printf '%s: built without %s\n' "$program" "$(IFS=,; echo "${missing[*]}" | sed 's/,/, /g')"
    failed=1
  else
    echo "$program: PIE, full RELRO, stack protector, _FORTIFY_SOURCE, $runtime C++ runtime"
  fi
  if command -v hardening-check >/dev/null 2>&1; then
    hardening-check --quiet --nocfprotection "$program" || failed=1
  fi
done
exit $failed
