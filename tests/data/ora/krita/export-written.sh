#!/usr/bin/env bash
# Run by hand on a machine with Krita (Debian package krita) and Xvfb; CI only reads the result.
# Has Krita export the archives our writer wrote (see ../README.md), ../written.ora and
# ../written-modes.ora, as PNGs (written-krita.png, written-modes-krita.png). Run from this folder
# after the archives were written anew.
set -euo pipefail
here=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
for name in written written-modes; do
  HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
    xvfb-run -a krita --nosplash --export --export-filename "$here/$name-krita.png" "$here/../$name.ora"
done
echo "made written-krita.png and written-modes-krita.png"
