#!/usr/bin/env bash
# make install and make uninstall. The install leaves its manifest in the prefix itself,
# share/talven/make-install.manifest (under DESTDIR, from the environment, when it is set):
# every installed file with its SHA-256, and every folder the install made. So make clean,
# another checkout or none at all still knows what is installed there, and an install into
# one prefix or DESTDIR never hides another. make uninstall removes a file only while it
# is still the one installed, and the folders the install made once they are empty.
# Usage: [DESTDIR=...] install_manifest.sh install PREFIX CMAKE_MANIFEST COMMAND...
#        [DESTDIR=...] install_manifest.sh uninstall PREFIX
# install runs COMMAND (the install proper), which writes CMAKE_MANIFEST, cmake's list of
# the files it installed. uninstall removes nothing at all when a file is no longer the one
# installed (a package or another build replaced it), or when the manifest found there
# was written for another DESTDIR or PREFIX (a staged install that was copied into place).
set -euo pipefail

action=$1 prefix=$(realpath -m -- "$2")
destdir=${DESTDIR:-}
[ -z "$destdir" ] || destdir=$(realpath -m -- "$destdir")
where="$prefix${destdir:+ under DESTDIR $destdir}"
manifest=$destdir$prefix/share/talven/make-install.manifest
# The first line of a manifest: for which DESTDIR and PREFIX it was written.
header="# make install into $where"

sum() { sha256sum <"$1" | cut -d' ' -f1; }

case $action in
install)
  cmake_manifest=$3
  shift 3
  root=$destdir$prefix
  # The folders there before: the nearest one above the prefix and every one within it.
  declare -A existed
  above=$root
  until [ -d "$above" ]; do above=$(dirname "$above"); done
  existed[$above]=1
  if [ -d "$root" ]; then
    while IFS= read -r dir; do existed[$dir]=1; done < <(find "$root" -type d)
  fi
  "$@" >/dev/null
  mkdir -p "$(dirname "$manifest")"

  declare -A installed
  lines=() folders=()
  while IFS= read -r path || [ -n "$path" ]; do
    [ -n "$path" ] || continue
    installed[$path]=1
    lines+=("file $(sum "$destdir$path") $path")
  done <"$cmake_manifest"
  # What an earlier install here put in place and this one did not is still to be
  # removed, and the folders it made are still the install's own.
  if [ -f "$manifest" ] && [ "$(head -n1 "$manifest")" = "$header" ]; then
    while IFS= read -r line; do
      case $line in
      'file '*) [ -n "${installed[${line:70}]:-}" ] || lines+=("$line") ;;
      'folder '*) folders+=("${line:7}") ;;
      esac
    done <"$manifest"
  fi
  # Each folder between an installed file (or the manifest) and the first that was there.
  for path in "${!installed[@]}" "${manifest#"$destdir"}"; do
    [[ $destdir$path == "$root"/* ]] || continue
    dir=$(dirname "$destdir$path")
    while [ -z "${existed[$dir]:-}" ]; do
      folders+=("$dir")
      existed[$dir]=1
      dir=$(dirname "$dir")
    done
  done

  next=$(mktemp "$(dirname "$manifest")/.new.XXXXXX")
  {
    echo "$header"
    printf '%s\n' "${lines[@]}"
    [ ${#folders[@]} -eq 0 ] || printf 'folder %s\n' "${folders[@]}" | sort -u
  } >"$next"
  mv "$next" "$manifest"
  ;;
uninstall)
  if [ ! -f "$manifest" ]; then
    echo "make uninstall: nothing to remove: no make install into $where"
    exit 0
  fi
  if [ "$(head -n1 "$manifest")" != "$header" ]; then
    echo "make uninstall: nothing removed: $manifest was written by a make install $(head -n1 "$manifest" | sed 's/^# make install //'), not into $where" >&2
    exit 1
  fi
  files=() changed=() folders=()
  while IFS= read -r line; do
    case $line in
    'file '*)
      f=$destdir${line:70}
      if [ -L "$f" ] || { [ -e "$f" ] && [ ! -f "$f" ]; }; then
        changed+=("$f")
      elif [ -f "$f" ]; then
        if [ "$(sum "$f")" = "${line:5:64}" ]; then files+=("$f"); else changed+=("$f"); fi
      fi
      ;;
    'folder '*) folders+=("${line:7}") ;;
    esac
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
  done
  rm -f -- "$manifest"
  # The deepest first; one that holds files of others stays.
  while IFS= read -r dir; do
    [ -d "$dir" ] || continue
    if rmdir -- "$dir" 2>/dev/null; then
      echo "Removed $dir/"
    else
      echo "Left $dir/: it holds files make install did not put there"
    fi
  done < <([ ${#folders[@]} -eq 0 ] || printf '%s\n' "${folders[@]}" | sort -r)
  ;;
*)
  echo "install_manifest.sh: unknown action '$action' (install or uninstall)" >&2
  exit 2
  ;;
esac
