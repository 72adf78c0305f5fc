#!/usr/bin/env bash
# Mesa's llvmpipe (22.3.6 with LLVM 15, Debian 12) corrupts the heap drawing one square with our
# normal-mapped lit program as it was (norm_lit_old.vert) when its vector width is forced to 128
# bits on a machine with AVX-512. repro.c is plain SDL2 and OpenGL, nothing of the game's code.
#
# What we found: the fault is in the vertex stage as llvmpipe compiles it (DRAW_USE_LLVM=0 draws
# it right) and only with AVX-512 and 128-bit vectors together (GALLIUM_OVERRIDE_CPU_CAPS=avx,
# which keeps AVX2 and drops AVX-512, draws it right at 128; so does sse4.1, a machine without
# AVX). The stray write is one vertex's eye-space position (the `viewer` output) stored past the
# end of a heap block. It needs the whole program: drop the skinned branch, two of the four skin
# calls, the light built-ins, or the normal map's sample (which lets the tangent go) and the fault
# goes. The old program turned the vertex's bone number straight into an index of the bone
# uniform arrays (bone_r[int(bone)]); clamping the number to the table first, as norm_lit.vert and
# the game's shaders now do, draws the same picture and leaves no stray write, which
# libc_malloc_debug's check of each block's end (run below) would catch even where it lands in
# slack. Each width runs the old program, then the new; "ok" is a clean exit.
#   bash tests/graphics/llvmpipe_repro/run.sh [X display number, default: xvfb-run picks one]
set -u
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${REPRO_UNDER_X:-}" ]; then
    # One X server for all four runs: starting one per run races its own lock file.
    server=(-a)
    [ $# -ge 1 ] && server=(-n "$1")
    exec env REPRO_UNDER_X=1 xvfb-run "${server[@]}" -s '-screen 0 640x480x24' bash "$0"
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cc -O1 -o "$tmp/repro" "$here/repro.c" $(sdl2-config --cflags --libs) -lGL || exit 1
check=/lib/x86_64-linux-gnu/libc_malloc_debug.so.0
preload=()
[ -f "$check" ] && preload=(LD_PRELOAD="$check" MALLOC_CHECK_=3)
for width in 256 128; do
    for vert in norm_lit_old norm_lit; do
        echo "== LP_NATIVE_VECTOR_WIDTH=$width $vert.vert"
        env "${preload[@]}" LP_NATIVE_VECTOR_WIDTH=$width "$tmp/repro" \
            "$here/$vert.vert" "$here/norm_lit.frag" >"$tmp/out" 2>&1 </dev/null
        rc=$?
        tail -n 2 "$tmp/out"
        [ -n "$(tail -c 1 "$tmp/out")" ] && echo   # an abort message ends without one
        if [ $rc -eq 0 ]; then echo "ok"; else echo "FAILED (exit $rc)"; fi
    done
done
