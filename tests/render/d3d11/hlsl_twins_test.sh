#!/usr/bin/env bash
# The HLSL twins of the built-in programs under Wine's compiler (tools/wine/hlslc), run in the
# data folder so that their includes resolve: the twins inside its subset compile without a
# word from the compiler, and every other twin is refused, so that the list in the README
# stays true both ways when Wine's compiler changes. The same for their Direct3D 9 forms under
# the shader model 2/3 compiler (hlslc --d3d9), which takes no texture read and few intrinsics
# past mul: the twins below "fits9".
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

fits9=(
  mesh/auxiliary.frag mesh/shadow.frag mesh/wireframe.frag sky/sky.vert screen.vert post/fade.frag
  lights/prob.vert query/query.vert query/ambient.frag query/deferred.frag volume/box.vert
  volume/omni.vert volume/proj.vert
)

failed=0
all=$(cd "$twins" && find . -name '*.vert' -o -name '*.frag' | sed 's|^\./||' | sort)
# The Direct3D 9 verdicts of one run over the folder: the files with a stage refused.
refused9=$("$hlslc" --d3d9 "$twins" 2>/dev/null | sed -n "s|^error $twins/\([^ ]*\) .*|\1|p")

# name, the twin, its list of fits, how it came out
verdict() {
  local expected=refused
  for fit in $3; do
    [ "$2" != "$fit" ] || expected=compiles
  done
  if [ "$4" = "$expected" ]; then
    echo "ok: $1 $2 $4"
  else
    echo "FAILED: $1 $2 $4, expected $expected"
    failed=$((failed + 1))
  fi
}

for twin in $all; do
  actual=refused
  "$hlslc" "$twins/$twin" >/dev/null 2>&1 && actual=compiles
  verdict "Direct3D 11" "$twin" "${fits[*]}" "$actual"
  actual=compiles
  ! grep -qx "$twin" <<<"$refused9" || actual=refused
  verdict "Direct3D 9" "$twin" "${fits9[*]}" "$actual"
done
echo "$failed failed"
[ "$failed" -eq 0 ]
