#!/usr/bin/env bash
# The manifests of make install and what make uninstall removes. Each DESTDIR (from the
# environment; absolute or not, it names the same folder) and PREFIX has a manifest of
# its own in FOLDER, which lists every installed file with its SHA-256, so that an install
# elsewhere never hides this one and an uninstall removes only what it put in place.
# Usage: [DESTDIR=...] install_manifest.sh FOLDER PREFIX record CMAKE_MANIFEST
#        [DESTDIR=...] install_manifest.sh FOLDER PREFIX uninstall
# record reads the file list that cmake --install wrote. uninstall removes nothing at all
# when a file is no longer the one installed (a package or another build replaced it).
set -euo pipefail

folder=$1 prefix=$(realpath -m -- "$2") action=$3
destdir=${DESTDIR:-}
[ -z "$destdir" ] || destdir=$(realpath -m -- "$destdir")
where="$prefix${destdir:+ under DESTDIR $destdir}"
key=$(printf '%s\n%s\n' "$destdir" "$prefix" | sha256sum | cut -c1-16)
manifest=$folder/$key.txt

sum() { sha256sum <"$1" | cut -d' ' -f1; }

case $action in
record)
  mkdir -p "$folder"
  next=$(mktemp "$folder/.new.XXXXXX")
  {
    printf '# make install into %s\n' "$where"
    while IFS= read -r path || [ -n "$path" ]; do printf '%s  %s\n' "$(sum "$destdir$path")" "$path"; done <"$4"
  } >"$next"
  # What an earlier install here put in place and this one did not is still to be removed.
  if [ -f "$manifest" ]; then
    awk 'NR == FNR { if (!/^#/) listed[substr($0, 67)] = 1; next }
         !/^#/ && !(substr($0, 67) in listed)' "$next" "$manifest" >>"$next"
  fi
  mv "$next" "$manifest"
  ;;
uninstall)
  if [ ! -f "$manifest" ]; then
    echo "make uninstall: nothing to remove: no make install into $where was made from this tree"
    exit 0
  fi
  files=() changed=()
  while IFS= read -r line; do
    [[ $line == '#'* ]] && continue
    f=$destdir${line:66}
    if [ -L "$f" ] || { [ -e "$f" ] && [ ! -f "$f" ]; }; then
      changed+=("$f")
    elif [ -f "$f" ]; then
      if [ "$(sum "$f")" = "${line:0:64}" ]; then files+=("$f"); else changed+=("$f"); fi
    fi
  done <"$manifest"
  if [ ${#changed[@]} -gt 0 ]; then
    more=""
    [ ${#changed[@]} -eq 1 ] || more=" (nor are $((${#changed[@]} - 1)) more)"
    echo "make uninstall: nothing removed: ${changed[0]} is no longer the file make install put there$more" >&2
    exit 1
  fi
  for f in "${files[@]}"; do
    rm -f -- "$f"
    echo "Removed $f"
    if [ "$(basename "$(dirname "$f")")" = talven ] && rmdir -- "$(dirname "$f")" 2>/dev/null; then
      echo "Removed $(dirname "$f")/"
    fi
  done
  rm -f -- "$manifest"
  ;;
*)
  echo "install_manifest.sh: unknown action '$action' (record or uninstall)" >&2
  exit 2
  ;;
esac
