#!/usr/bin/env bash
# The HLSL twins of the built-in programs under Wine's compiler (tools/wine/hlslc), run in the
# data folder so that their includes resolve: the twins inside its subset compile without a
# word from the compiler, and every other twin is refused, so that the list in the README
# stays true both ways when Wine's compiler changes.
set -uo pipefail

source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
cd "$source_dir/data"
hlslc=../tools/wine/hlslc
twins=core/shaders/hlsl

fits=(
  mesh/auxiliary.frag mesh/refraction.frag mesh/shadow.frag mesh/wireframe.frag
  particles/particles.vert sky/sky.frag sky/sky.vert terrain/terrain.vert
  screen.vert post/bloom.frag post/copy.frag post/fade.frag
  lights/prob.vert query/query.vert query/ambient.frag query/deferred.frag
  water/water_mesh.vert volume/box.vert volume/omni.vert volume/proj.frag volume/proj.vert
  volume/sphere.vert
)

failed=0
all=$(cd "$twins" && find . -name '*.vert' -o -name '*.frag' | sed 's|^\./||' | sort)
for twin in $all; do
  expected=refused
  for fit in "${fits[@]}"; do
    [ "$twin" != "$fit" ] || expected=compiles
  done
  actual=refused
  "$hlslc" "$twins/$twin" >/dev/null 2>&1 && actual=compiles
  if [ "$actual" = "$expected" ]; then
    echo "ok: $twin $actual"
  else
    echo "FAILED: $twin $actual, expected $expected"
    failed=$((failed + 1))
  fi
done
echo "$failed failed"
[ "$failed" -eq 0 ]
