#!/usr/bin/env bash
# Run by hand on a machine with Krita (Debian package krita) and Xvfb; CI only reads the result.
# Has Krita export ../written.ora, the archive our writer wrote (see ../README.md), as a PNG
# (written-krita.png). Run from this folder after the archive was written anew.
set -euo pipefail
here=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
  xvfb-run -a krita --nosplash --export --export-filename "$here/written-krita.png" "$here/../written.ora"
echo "made written-krita.png"
