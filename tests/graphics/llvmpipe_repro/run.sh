#!/usr/bin/env bash
# Mesa's llvmpipe (22.3.6 with LLVM 15, Debian 12) corrupts the heap drawing one square with the
# normal-mapped lit program when its vector width is forced to 128 bits; the width it picks on an
# AVX2 machine (256) draws it right. repro.c is plain SDL2 and OpenGL, nothing of the game's
# code; the two shader files are the game's program as the game builds it.
#   bash tests/graphics/llvmpipe_repro/run.sh      # prints the renderer, then aborts at 128
set -u
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cc -O1 -o "$tmp/repro" "$here/repro.c" $(sdl2-config --cflags --libs) -lGL || exit 1
for width in 256 128; do
    echo "== LP_NATIVE_VECTOR_WIDTH=$width"
    LP_NATIVE_VECTOR_WIDTH=$width xvfb-run -a -s '-screen 0 640x480x24' "$tmp/repro" \
        "$here/norm_lit.vert" "$here/norm_lit.frag" 2>&1 | tail -n 3
done
