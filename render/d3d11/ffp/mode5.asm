// The depth comparison at t.xy against 0.99 in all four channels, times the colour.
ps_4_0
.input v0.xyzw SV_POSITION
.input v1.xyzw TEXCOORD0
.input v2.xyzw COLOR0
.output o0.xyzw SV_TARGET0
.output o1.xyzw SV_TARGET1
.name t0 s_texture_0
.name s0 s_sampler_0
dcl_sampler s0, comparisonMode
dcl_resource_texture2d(float,float,float,float) t0
dcl_input_ps linear v1.xy
dcl_input_ps linear v2.xyzw
dcl_output o0.xyzw
dcl_output o1.xyzw
dcl_temps 1
sample_c_lz r0.x, v1.xyxx, t0.x, s0, l(9.90000010e-01)
mul r0.xyzw, r0.x, v2.xyzw
mov o0.xyzw, r0.xyzw
mov o1.xyzw, r0.xyzw
ret
