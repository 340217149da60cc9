// A compute program of the kind that skins vertices: bone rows read from a constant buffer
// through a register index, structured and raw reads, half-float packing into raw writes.
cs_5_0
.name cb0 bones
.variable cb0 count 0 uint
.variable cb0 rows 16 float4[6]
.name t0 positions
.name t1 weights
.name u0 skinned
dcl_globalFlags refactoringAllowed
dcl_constantBuffer cb0[7], dynamicIndexed
dcl_resource_structured t0, 16
dcl_resource_raw t1
dcl_uav_raw u0
dcl_input vThreadID.x
dcl_input vThreadGroupID.y
dcl_input vThreadIDInGroup.x
dcl_input vThreadIDInGroupFlattened.x
dcl_temps 3
dcl_thread_group 64, 1, 1
uge r0.x, vThreadID.x, cb0[0].x
if_nz r0.x
ret
endif
ld_structured r0.xyzw, vThreadID.x, l(0), t0.xyzw
ishl r1.x, vThreadID.x, l(2)
ld_raw r1.y, r1.x, t1.x
imul null, r1.y, r1.y, l(3)
dp4 r2.x, r0.xyzw, cb0[r1.y + 1].xyzw
dp4 r2.y, r0.xyzw, cb0[r1.y + 2].xyzw
dp4 r2.z, r0.xyzw, cb0[r1.y + 3].xyzw
f32tof16 r2.xyz, r2.xyzx
ishl r2.y, r2.y, l(16)
or r2.x, r2.y, r2.x
ishl r1.x, vThreadID.x, l(3)
iadd r1.x, r1.x, vThreadGroupID.y
iadd r1.x, r1.x, vThreadIDInGroup.x
iadd r1.x, r1.x, vThreadIDInGroupFlattened.x
store_raw u0.xy, r1.x, r2.xzxx
ret
