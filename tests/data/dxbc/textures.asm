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
.name t3 volume
.name t4 cube
.name t5 layers
.name t6 texels
.name t7 line
.samples t8 2
dcl_globalFlags enableDoublePrecisionFloatOps
dcl_sampler s0
dcl_sampler s1, comparisonMode
dcl_resource_texture2d(float,float,float,float) t0
dcl_resource_texture2d(float,float,float,float) t1
dcl_resource_texture2dms(float,float,float,float) t2
dcl_resource_texture3d(float,float,float,float) t3
dcl_resource_texturecube(float,float,float,float) t4
dcl_resource_texture2darray(unorm,unorm,unorm,unorm) t5
dcl_resource_buffer(int,int,uint,uint) t6
dcl_resource_texture1d(snorm,snorm,snorm,snorm) t7
dcl_resource_texture2dmsarray(float,float,float,float) t8
dcl_resource_texture1darray(float,float,float,float) t9
dcl_resource_texturecubearray(float,float,float,float) t10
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
resinfo r3.xyzw, l(0), t3.xyzw
resinfo_rcpFloat r3.xy, l(1), t4.xyzw
sample r3.xyzw, v1.xyzx, t4.xyzw, s0
add r0.xyzw, r0.xyzw, r3.xyzw
ld2dms r2.xyzw, r2.xyzw, t2.xyzw, v2.x
add r0.xyzw, r0.xyzw, r2.xyzw
mul o0.xyzw, r0.xyzw, r1.x
mov oDepth.x, r1.y
ret
