#!/usr/bin/env bash
# Usage: optimize-png.sh archive|alone IN.png OUT.png
#
# Recompresses a PNG without changing a pixel: optipng picks the smallest
# colour type, bit depth and filters and drops metadata chunks. "archive"
# then stores the image data uncompressed (advpng -z -0), because the file
# goes into the solid LZMA archive, which packs raw rows of all the images
# together far better than it packs their separate deflate streams; "alone"
# deflates it as hard as advpng can, for a PNG that stays a PNG (the icon's).
#
# The decoded RGBA of OUT is compared byte for byte with that of IN, and a
# difference fails the build.
set -euo pipefail

mode="$1" in="$2" out="$3"
case $mode in
archive) level=-0 ;;
alone) level=-4 ;;
*)
  printf 'optimize-png.sh: unknown mode %s\n' "$mode" >&2
  exit 2
  ;;
esac

tmp="$out.tmp.png"
trap 'rm -f "$tmp"' EXIT
cp -f "$in" "$tmp"
optipng -quiet -o2 -strip all "$tmp"
advpng -q -z "$level" "$tmp"

# The pixels as 8-bit RGBA, whatever colour type each file has, with the size.
pixels() { convert "$1" -depth 8 rgba:- | sha256sum | cut -d' ' -f1; }
size() { identify -format '%wx%h' "$1"; }
if [[ "$(size "$in")" != "$(size "$tmp")" || "$(pixels "$in")" != "$(pixels "$tmp")" ]]; then
  printf 'optimize-png.sh: %s decodes to other pixels once recompressed\n' "$in" >&2
  exit 1
fi
mv -f "$tmp" "$out"
