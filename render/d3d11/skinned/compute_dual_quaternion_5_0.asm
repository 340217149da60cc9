// The skinned vertices of a surface for each instance of a run, one thread per vertex in
// groups of 256 along x, the instance along y. mesh_vertex holds the 88-byte source vertices:
// position; the bone indices (twice each bone's place in the surface's bone list, the index
// of its first row); weights; texture coordinates; normal; tangent. The instance's bone rows
// start at num_bones times its place in the run. Each thread writes its 32-byte vertex in
// the packed mesh layout (position x, y as floats, then in half floats the texture
// coordinates, normal and position z, tangent) at vertex_offset + (instance * num_vertex +
// vertex) * 32.
// Dual-quaternion skinning: the bones' real parts (row 0, whose length is the scale) and
// dual parts (row 1) blended by weight, each bone turned to the side of the blend so far;
// the matrix is the scale times the rotation of the unit blended real part, with k times
// the vector part of real x dual as translation, k = 2 / |real|^2.
// Half floats by the shader-model 5 conversion.
cs_5_0
.name cb0 parameters
.variable cb0 num_bones 0 int
.variable cb0 num_vertex 4 int
.variable cb0 vertex_offset 8 int
.name t0 mesh_bones
.name t1 mesh_vertex
.name u0 target
dcl_globalFlags refactoringAllowed
dcl_constantBuffer cb0[1], immediateIndexed
dcl_resource_structured t0, 16
dcl_resource_structured t1, 88
dcl_uav_raw u0
dcl_input vThreadID.xy
dcl_temps 16
dcl_thread_group 256, 1, 1
uge r0.x, vThreadID.x, cb0[0].y
if_nz r0.x
ret
endif
ld_structured r13.xyzw, vThreadID.x, l(12), t1.xyzw
imad r13.xyzw, cb0[0].x, vThreadID.y, r13.xyzw
ld_structured r14.xyzw, vThreadID.x, l(28), t1.xyzw
mov r12.x, r13.x
ld_structured r4.xyzw, r12.x, l(0), t0.xyzw
dp4 r5.x, r4.xyzw, r4.xyzw
sqrt r5.x, r5.x
div r5.y, r14.x, r5.x
mul r0.xyzw, r4.xyzw, r5.y
iadd r12.w, r12.x, l(1)
ld_structured r15.xyzw, r12.w, l(0), t0.xyzw
mul r1.xyzw, r14.x, r15.xyzw
mul r2.x, r5.x, r14.x
mov r12.x, r13.y
ld_structured r4.xyzw, r12.x, l(0), t0.xyzw
iadd r12.w, r12.x, l(1)
ld_structured r3.xyzw, r12.w, l(0), t0.xyzw
dp4 r5.x, r0.xyzw, r4.xyzw
lt r12.y, l(0.00000000e+00), r5.x
lt r12.z, r5.x, l(0.00000000e+00)
iadd r12.y, -r12.y, r12.z
itof r12.y, r12.y
mul r5.y, r14.y, r12.y
dp4 r5.z, r4.xyzw, r4.xyzw
sqrt r5.z, r5.z
mad r2.x, r5.z, r14.y, r2.x
div r5.w, r5.y, r5.z
mad r0.xyzw, r4.xyzw, r5.w, r0.xyzw
mad r1.xyzw, r3.xyzw, r5.y, r1.xyzw
mov r12.x, r13.z
ld_structured r4.xyzw, r12.x, l(0), t0.xyzw
iadd r12.w, r12.x, l(1)
ld_structured r3.xyzw, r12.w, l(0), t0.xyzw
dp4 r5.x, r0.xyzw, r4.xyzw
lt r12.y, l(0.00000000e+00), r5.x
lt r12.z, r5.x, l(0.00000000e+00)
iadd r12.y, -r12.y, r12.z
itof r12.y, r12.y
mul r5.y, r14.z, r12.y
dp4 r5.z, r4.xyzw, r4.xyzw
sqrt r5.z, r5.z
mad r2.x, r5.z, r14.z, r2.x
div r5.w, r5.y, r5.z
mad r0.xyzw, r4.xyzw, r5.w, r0.xyzw
mad r1.xyzw, r3.xyzw, r5.y, r1.xyzw
mov r12.x, r13.w
ld_structured r4.xyzw, r12.x, l(0), t0.xyzw
iadd r12.w, r12.x, l(1)
ld_structured r3.xyzw, r12.w, l(0), t0.xyzw
dp4 r5.x, r0.xyzw, r4.xyzw
lt r12.y, l(0.00000000e+00), r5.x
lt r12.z, r5.x, l(0.00000000e+00)
iadd r12.y, -r12.y, r12.z
itof r12.y, r12.y
mul r5.y, r14.w, r12.y
dp4 r5.z, r4.xyzw, r4.xyzw
sqrt r5.z, r5.z
mad r2.x, r5.z, r14.w, r2.x
div r5.w, r5.y, r5.z
mad r0.xyzw, r4.xyzw, r5.w, r0.xyzw
mad r1.xyzw, r3.xyzw, r5.y, r1.xyzw
dp4 r5.x, r0.xyzw, r0.xyzw
div r2.y, l(2.00000000e+00), r5.x
sqrt r5.x, r5.x
div r3.xyzw, r0.xyzw, r5.x
mul r4.x, r1.w, r0.x
mad r4.x, r1.x, r0.w, r4.x
mad r4.x, -r1.y, r0.z, r4.x
mad r4.x, r1.z, r0.y, r4.x
mul r4.y, r1.w, r0.y
mad r4.y, r1.x, r0.z, r4.y
mad r4.y, r1.y, r0.w, r4.y
mad r4.y, -r1.z, r0.x, r4.y
mul r4.z, r1.w, r0.z
mad r4.z, -r1.x, r0.y, r4.z
mad r4.z, r1.y, r0.x, r4.z
mad r4.z, r1.z, r0.w, r4.z
mul r4.xyz, r4.xyzx, r2.y
mul r5.xyz, r3.xyzx, l(2.00000000e+00, 2.00000000e+00, 2.00000000e+00, 0.00000000e+00)
mul r6.xyz, r5.xyzx, r3.xyzx
mul r7.xyz, r5.xyzx, r3.yzxy
mul r8.xyz, r5.xyzx, r3.w
add r12.xyz, r6.yxxy, r6.zzyz
add r12.xyz, -r12.xyzx, l(1.00000000e+00, 1.00000000e+00, 1.00000000e+00, 0.00000000e+00)
mov r9.x, r12.x
add r9.y, r7.x, -r8.z
add r9.z, r7.z, r8.y
add r10.x, r7.x, r8.z
mov r10.y, r12.y
add r10.z, r7.y, -r8.x
add r11.x, r7.z, -r8.y
add r11.y, r7.y, r8.x
mov r11.z, r12.z
mul r9.xyz, r9.xyzx, r2.x
mul r10.xyz, r10.xyzx, r2.x
mul r11.xyz, r11.xyzx, r2.x
mov r9.w, r4.x
mov r10.w, r4.y
mov r11.w, r4.z
mov r0.xyzw, r9.xyzw
mov r1.xyzw, r10.xyzw
mov r2.xyzw, r11.xyzw
ld_structured r3.xyz, vThreadID.x, l(0), t1.xyzx
mov r3.w, l(1.00000000e+00)
dp4 r5.x, r0.xyzw, r3.xyzw
dp4 r5.y, r1.xyzw, r3.xyzw
dp4 r6.w, r2.xyzw, r3.xyzw
ld_structured r7.xyz, vThreadID.x, l(60), t1.xyzx
dp3 r6.x, r0.xyzx, r7.xyzx
dp3 r6.y, r1.xyzx, r7.xyzx
dp3 r6.z, r2.xyzx, r7.xyzx
ld_structured r8.xyzw, vThreadID.x, l(72), t1.xyzw
dp3 r9.x, r0.xyzx, r8.xyzx
dp3 r9.y, r1.xyzx, r8.xyzx
dp3 r9.z, r2.xyzx, r8.xyzx
mov r9.w, r8.w
ld_structured r10.xyzw, vThreadID.x, l(44), t1.xyzw
f32tof16 r10.xyzw, r10.xyzw
f32tof16 r6.xyzw, r6.xyzw
f32tof16 r9.xyzw, r9.xyzw
ishl r10.yw, r10.yyyw, l(0, 16, 0, 16)
or r5.zw, r10.xxxz, r10.xxyw
ishl r6.yw, r6.yyyw, l(0, 16, 0, 16)
or r11.xy, r6.xzxx, r6.ywyy
ishl r9.yw, r9.yyyw, l(0, 16, 0, 16)
or r11.zw, r9.xxxz, r9.xxyw
imad r12.x, vThreadID.y, cb0[0].y, vThreadID.x
ishl r12.x, r12.x, l(5)
iadd r12.x, r12.x, cb0[0].z
store_raw u0.xyzw, r12.x, r5.xyzw
iadd r12.x, r12.x, l(16)
store_raw u0.xyzw, r12.x, r11.xyzw
ret
