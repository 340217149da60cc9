// Loops, early exits and the remaining arithmetic of the instruction set in a pixel program.
ps_5_0
.input v0.xyzw SV_POSITION
.input v1.xyzw TEXCOORD0
.input v2.x SV_ISFRONTFACE uint
.output o0.xyzw SV_TARGET0
.name s0 linear
.name s1 shadow
.name t0 colour
dcl_globalFlags forceEarlyDepthStencil
dcl_sampler s0
dcl_sampler s1, comparisonMode
dcl_resource_texture2d(float,float,float,float) t0
dcl_input_ps linear v1.xyzw
dcl_input_ps_sgv v2.x, is_front_face
dcl_output o0.xyzw
dcl_temps 4
mov r0.xyzw, l(0.00000000e+00, 0.00000000e+00, 0.00000000e+00, 0.00000000e+00)
loop
uge r1.x, r0.x, l(8)
breakp_nz r1.x
iadd r0.x, r0.x, l(1)
and r1.y, r0.x, l(1)
continuec_z r1.y
udiv r1.z, r1.w, r0.x, l(3)
umul null, r1.z, r1.z, r1.w
countbits r1.z, r0.y
bfrev r1.w, r1.z
f16tof32 r2.x, r1.w
rcp r2.y, r2.x
sincos r2.z, r2.w, r2.y
round_ni r3.x, r2.z
round_pi r3.y, r2.w
round_z r3.z, r2.y
add r0.z, r0.z, r3.x
nop
endloop
dsx r1.xy, v1.xyxx
dsy r1.zw, v1.xxxy
sample_l r2.xyzw, v1.xyxx, t0.xyzw, s0, l(0.00000000e+00)
sample_b r3.xyzw, v1.xyxx, t0.xyzw, s0, r0.z
sample_d r2.xyzw, v1.zwzz, t0.xyzw, s0, r1.xyxx, r1.zwzz
sample_c r1.x, v1.xyxx, t0.x, s1, v1.z
texkill_z v2.x
add r2.xyzw, r2.xyzw, r3.xyzw
mul o0.xyzw, r2.xyzw, r1.x
ret
