// Sample 0 of a 8-sample texture at the texel the texture size times t.xy falls in, times the
// colour.
ps_4_0
.input v0.xyzw SV_POSITION
.input v1.xyzw TEXCOORD0
.input v2.xyzw COLOR0
.output o0.xyzw SV_TARGET0
.output o1.xyzw SV_TARGET1
.name t0 s_texture_0
.samples t0 8
dcl_resource_texture2dms(float,float,float,float) t0
dcl_input_ps linear v1.xy
dcl_input_ps linear v2.xyzw
dcl_output o0.xyzw
dcl_output o1.xyzw
dcl_temps 1
resinfo_uint r0.xy, l(0), t0.xyzw
utof r0.xy, r0.xyxx
mul r0.xy, r0.xyxx, v1.xyxx
ftoi r0.xy, r0.xyxx
mov r0.zw, l(0.00000000e+00, 0.00000000e+00, 0.00000000e+00, 0.00000000e+00)
ld2dms r0.xyzw, r0.xyzw, t0.xyzw, l(0)
mul r0.xyzw, r0.xyzw, v2.xyzw
mov o0.xyzw, r0.xyzw
mov o1.xyzw, r0.xyzw
ret
