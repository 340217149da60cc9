#!/usr/bin/env bash
# tools/wine/hlslc against the platform's compilers: every authored Direct3D text, the mesh tests'
# programs (tests/data/render/mesh_programs/hlsl) and the geometry tests' programs compile, a
# fixture of good and bad texts gives exactly the expected verdicts (and fails), --d3d9 compiles
# a text as the Direct3D 9 back end loads it, and the table of what the compilers take equals the
# committed one, so a change of Wine's compiler shows.
set -uo pipefail

source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
cd "$source_dir"
hlslc=tools/wine/hlslc
failed=0
passed=0

check() {
    local name=$1
    shift
    if "$@"; then
        echo "ok: $name"
        passed=$((passed + 1))
    else
        echo "FAILED: $name"
        failed=$((failed + 1))
    fi
}

authored() { "$hlslc"; }
geometry() { "$hlslc" tests/data/geometry/d3d11; }
fixture() {
    local output status=0
    output=$("$hlslc" tests/data/hlslc) || status=$?
    [ "$status" -eq 1 ] || { echo "status $status, not 1"; return 1; }
    diff <(printf '%s\n' "$output") tests/data/hlslc.expected
}
# The twin test programs of the mesh tests.
test_programs() { "$hlslc" tests/data/render/mesh_programs/hlsl; }
# DIRECT3D9 defined and the shader model 2/3 compiler outside a d3d9 folder; without --d3d9 the
# text has no program.
d3d9_form() {
    local file=tests/data/hlslc_d3d9.hlsl
    [ "$("$hlslc" --d3d9 "$file" | head -n 1)" = "ok $file VERTEX vs_3_0" ] && ! "$hlslc" "$file" >/dev/null
}
features() { diff <("$hlslc" --features) tools/wine/hlsl_features.txt; }

check "the authored texts compile" authored
check "the geometry test programs compile" geometry
check "the fixture's verdicts" fixture
check "the mesh tests' programs compile" test_programs
check "the Direct3D 9 form" d3d9_form
check "the feature table" features
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
