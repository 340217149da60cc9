/* What the volumes' vertex stages give their fragment stages: TEXCOORD0 to TEXCOORD2 as each
 * volume's original names them (box: camera-space position; sphere: the point in the object's
 * axes, then the camera-space position; omni: camera-space position, the glow's point, its
 * intensity and radius; projected: texture coordinates, the part of the beam and the fade).
 */

struct VolumeVaryings {
	float4 position : SV_POSITION;
	float4 s_texcoord_0 : TEXCOORD0;
	float3 s_texcoord_1 : TEXCOORD1;
	float2 s_texcoord_2 : TEXCOORD2;
};
