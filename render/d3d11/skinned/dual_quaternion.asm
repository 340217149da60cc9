// The skinned vertices of a surface, one per point drawn, streamed out as position x, y;
// normal and position z; tangent. TEXCOORD0 holds twice each bone's place in the surface's
// bone list (the index of its first row), TEXCOORD1 the weights. Made by hand: the platform's
// compiler takes no index into an array that is known only when the program runs.
// Dual-quaternion skinning: the bones' real parts (row 0, whose length is the scale) and
// dual parts (row 1) blended by weight, each bone turned to the side of the blend so far;
// the matrix is the scale times the rotation of the unit blended real part, with k times
// the vector part of real x dual as translation, k = 2 / |real|^2.
vs_4_0
.input v0.xy POSITION0
.input v1.xyzw TEXCOORD0
.input v2.xyzw TEXCOORD1
.input v3.xyzw TEXCOORD2
.input v4.xyzw TEXCOORD3
.output o0.xy POSITION0
.output o1.xyzw TEXCOORD0
.output o2.xyzw TEXCOORD1
.name cb0 mesh_bones
.variable cb0 mesh_bones 0 float4[256]
dcl_constantBuffer cb0[256], dynamicIndexed
dcl_input v0.xy
dcl_input v1.xyzw
dcl_input v2.xyzw
dcl_input v3.xyzw
dcl_input v4.xyzw
dcl_output o0.xy
dcl_output o1.xyzw
dcl_output o2.xyzw
dcl_temps 13
ftou r12.x, v1.x
mov r4.xyzw, cb0[r12.x + 0].xyzw
dp4 r5.x, r4.xyzw, r4.xyzw
sqrt r5.x, r5.x
div r5.y, v2.x, r5.x
mul r0.xyzw, r4.xyzw, r5.y
mul r1.xyzw, v2.x, cb0[r12.x + 1].xyzw
mul r2.x, r5.x, v2.x
ftou r12.x, v1.y
mov r4.xyzw, cb0[r12.x + 0].xyzw
mov r3.xyzw, cb0[r12.x + 1].xyzw
dp4 r5.x, r0.xyzw, r4.xyzw
lt r12.y, l(0.00000000e+00), r5.x
lt r12.z, r5.x, l(0.00000000e+00)
iadd r12.y, -r12.y, r12.z
itof r12.y, r12.y
mul r5.y, v2.y, r12.y
dp4 r5.z, r4.xyzw, r4.xyzw
sqrt r5.z, r5.z
mad r2.x, r5.z, v2.y, r2.x
div r5.w, r5.y, r5.z
mad r0.xyzw, r4.xyzw, r5.w, r0.xyzw
mad r1.xyzw, r3.xyzw, r5.y, r1.xyzw
ftou r12.x, v1.z
mov r4.xyzw, cb0[r12.x + 0].xyzw
mov r3.xyzw, cb0[r12.x + 1].xyzw
dp4 r5.x, r0.xyzw, r4.xyzw
lt r12.y, l(0.00000000e+00), r5.x
lt r12.z, r5.x, l(0.00000000e+00)
iadd r12.y, -r12.y, r12.z
itof r12.y, r12.y
mul r5.y, v2.z, r12.y
dp4 r5.z, r4.xyzw, r4.xyzw
sqrt r5.z, r5.z
mad r2.x, r5.z, v2.z, r2.x
div r5.w, r5.y, r5.z
mad r0.xyzw, r4.xyzw, r5.w, r0.xyzw
mad r1.xyzw, r3.xyzw, r5.y, r1.xyzw
ftou r12.x, v1.w
mov r4.xyzw, cb0[r12.x + 0].xyzw
mov r3.xyzw, cb0[r12.x + 1].xyzw
dp4 r5.x, r0.xyzw, r4.xyzw
lt r12.y, l(0.00000000e+00), r5.x
lt r12.z, r5.x, l(0.00000000e+00)
iadd r12.y, -r12.y, r12.z
itof r12.y, r12.y
mul r5.y, v2.w, r12.y
dp4 r5.z, r4.xyzw, r4.xyzw
sqrt r5.z, r5.z
mad r2.x, r5.z, v2.w, r2.x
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
mov r3.xy, v0.xyxx
mov r3.z, v3.w
mov r3.w, l(1.00000000e+00)
dp4 o0.x, r0.xyzw, r3.xyzw
dp4 o0.y, r1.xyzw, r3.xyzw
dp4 o1.w, r2.xyzw, r3.xyzw
dp3 o1.x, r0.xyzx, v3.xyzx
dp3 o1.y, r1.xyzx, v3.xyzx
dp3 o1.z, r2.xyzx, v3.xyzx
dp3 o2.x, r0.xyzx, v4.xyzx
dp3 o2.y, r1.xyzx, v4.xyzx
dp3 o2.z, r2.xyzx, v4.xyzx
mov o2.w, v4.w
ret
