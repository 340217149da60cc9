// The skinned vertices of a surface, one per point drawn, streamed out as position x, y;
// normal and position z; tangent. TEXCOORD0 holds twice each bone's place in the surface's
// bone list (the index of its first row), TEXCOORD1 the weights. Made by hand: the platform's
// compiler takes no index into an array that is known only when the program runs.
// Quaternion skinning: per bone its translation and scale (row 0) times the weight and
// its rotation (row 1) make a 3x4 matrix, and the four matrices are summed.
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
mov r0.xyzw, l(0.00000000e+00, 0.00000000e+00, 0.00000000e+00, 0.00000000e+00)
mov r1.xyzw, l(0.00000000e+00, 0.00000000e+00, 0.00000000e+00, 0.00000000e+00)
mov r2.xyzw, l(0.00000000e+00, 0.00000000e+00, 0.00000000e+00, 0.00000000e+00)
ftou r12.x, v1.x
mul r4.xyzw, v2.x, cb0[r12.x + 0].xyzw
mov r3.xyzw, cb0[r12.x + 1].xyzw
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
mul r9.xyz, r9.xyzx, r4.w
mul r10.xyz, r10.xyzx, r4.w
mul r11.xyz, r11.xyzx, r4.w
mov r9.w, r4.x
mov r10.w, r4.y
mov r11.w, r4.z
add r0.xyzw, r0.xyzw, r9.xyzw
add r1.xyzw, r1.xyzw, r10.xyzw
add r2.xyzw, r2.xyzw, r11.xyzw
ftou r12.x, v1.y
mul r4.xyzw, v2.y, cb0[r12.x + 0].xyzw
mov r3.xyzw, cb0[r12.x + 1].xyzw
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
mul r9.xyz, r9.xyzx, r4.w
mul r10.xyz, r10.xyzx, r4.w
mul r11.xyz, r11.xyzx, r4.w
mov r9.w, r4.x
mov r10.w, r4.y
mov r11.w, r4.z
add r0.xyzw, r0.xyzw, r9.xyzw
add r1.xyzw, r1.xyzw, r10.xyzw
add r2.xyzw, r2.xyzw, r11.xyzw
ftou r12.x, v1.z
mul r4.xyzw, v2.z, cb0[r12.x + 0].xyzw
mov r3.xyzw, cb0[r12.x + 1].xyzw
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
mul r9.xyz, r9.xyzx, r4.w
mul r10.xyz, r10.xyzx, r4.w
mul r11.xyz, r11.xyzx, r4.w
mov r9.w, r4.x
mov r10.w, r4.y
mov r11.w, r4.z
add r0.xyzw, r0.xyzw, r9.xyzw
add r1.xyzw, r1.xyzw, r10.xyzw
add r2.xyzw, r2.xyzw, r11.xyzw
ftou r12.x, v1.w
mul r4.xyzw, v2.w, cb0[r12.x + 0].xyzw
mov r3.xyzw, cb0[r12.x + 1].xyzw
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
mul r9.xyz, r9.xyzx, r4.w
mul r10.xyz, r10.xyzx, r4.w
mul r11.xyz, r11.xyzx, r4.w
mov r9.w, r4.x
mov r10.w, r4.y
mov r11.w, r4.z
add r0.xyzw, r0.xyzw, r9.xyzw
add r1.xyzw, r1.xyzw, r10.xyzw
add r2.xyzw, r2.xyzw, r11.xyzw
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
