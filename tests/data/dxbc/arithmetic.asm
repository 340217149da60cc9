// Vertex-program arithmetic: float, integer and comparison instructions, modifiers, saturation,
// branches and system values.
vs_4_0
.input v0.xyzw POSITION0
.input v1.x SV_VERTEXID uint
.output o0.xyzw SV_POSITION
.output o1.xyzw TEXCOORD0
.name cb0 parameters
.variable cb0 transform 0 float4x4
.variable cb0 scale 64 float
.variable cb0 unused 68 int2 unused
dcl_globalFlags enableRawAndStructuredBuffers
dcl_constantBuffer cb0[5], immediateIndexed
dcl_input v0.xyzw
dcl_input_sgv v1.x, vertex_id
dcl_output_siv o0.xyzw, position
dcl_output o1.xyzw
dcl_temps 4
mul r0.xyzw, v0.y, cb0[1].xyzw
mad r0.xyzw, v0.x, cb0[0].xyzw, r0.xyzw
mad r0.xyzw, v0.z, cb0[2].xyzw, r0.xyzw
mad o0.xyzw, v0.w, cb0[3].xyzw, r0.xyzw
utof r1.x, v1.x
div r1.y, r1.x, cb0[4].x
frc r1.z, r1.y
round_ne r1.w, -r1.y
exp r2.x, |r1.z|
log r2.y, -|r1.w|
sqrt r2.z, r2.x
rsq r2.w, r2.x
min r3.x, r2.z, r2.w
max_sat r3.y, r2.z, r2.w
dp2 r3.z, r2.xyxx, r2.zwzz
dp3 r3.w, r2.xyzx, r2.yzwy
ftoi r1.y, r1.x
ftou r1.z, r1.x
iadd r1.w, r1.y, l(-3)
imad r1.w, r1.w, l(5), r1.z
ishr r1.w, r1.w, l(1)
ushr r1.z, r1.z, l(2)
and r1.y, r1.y, l(255)
xor r1.y, r1.y, r1.z
not r1.y, r1.y
ineg r1.y, r1.y
imax r1.y, r1.y, l(0)
imin r1.y, r1.y, l(100)
umax r1.z, r1.z, l(1)
umin r1.z, r1.z, l(7)
itof r2.x, r1.y
lt r0.x, r2.x, r3.x
ge r0.y, r2.y, r3.y
eq r0.z, r2.z, r3.z
ne r0.w, r2.w, r3.w
ilt r0.x, r1.y, r1.w
ige r0.y, r1.y, r1.w
ieq r0.z, r1.y, r1.w
ine r0.w, r1.y, r1.w
ult r0.x, r1.z, r1.y
uge r0.y, r1.z, r1.y
movc r3.xyzw, r0.xyzw, r3.xyzw, r2.xyzw
if_z r0.x
add r3.x, r3.x, l(1.00000000e+00)
else
mov r3.x, l(0.00000000e+00)
endif
mov o1.xyzw, r3.xyzw
ret
