// Pixel-program texture reads: plain, compared at level zero, loaded, multisampled, sizes.
ps_5_0
.input v0.xyzw SV_POSITION
.input v1.xyzw TEXCOORD0
.input v2.x FACTOR0 uint
.output o0.xyzw SV_TARGET0
.output oDepth.x SV_DEPTH
.name s0 colour_sampler
.name s1 shadow_sampler
.name t0 colour
.name t1 shadow
.name t2 samples
.samples t2 4
dcl_sampler s0
dcl_sampler s1, comparisonMode
dcl_resource_texture2d(float,float,float,float) t0
dcl_resource_texture2d(float,float,float,float) t1
dcl_resource_texture2dms(float,float,float,float) t2
dcl_input_ps_siv linear noperspective v0.xy, position
dcl_input_ps linear v1.xyzw
dcl_input_ps constant v2.x
dcl_output o0.xyzw
dcl_output oDepth.x
dcl_temps 3
sample r0.xyzw, v1.xyxx, t0.xyzw, s0
sample_c_lz r1.x, v1.zwzz, t1.x, s1, l(5.00000000e-01)
ftoi r2.xy, v0.xyxx
mov r2.zw, l(0.00000000e+00, 0.00000000e+00, 0.00000000e+00, 0.00000000e+00)
ld r1.yzw, r2.xyzw, t0.wxyz
resinfo_uint r2.zw, l(0), t2.zwxy
ld2dms r2.xyzw, r2.xyzw, t2.xyzw, v2.x
add r0.xyzw, r0.xyzw, r2.xyzw
mul o0.xyzw, r0.xyzw, r1.x
mov oDepth.x, r1.y
ret
