/* What the surface vertex programs give the mesh fragment programs, in both stages' signature:
 * TEXCOORD0 texture coordinates (decal pieces: s, t, the fade, q); TEXCOORD1 camera-space
 * position; TEXCOORD2 camera-space normal; with ANISOTROPY TEXCOORD3 camera-space tangent with
 * its handedness in w.
 */

struct SurfaceVaryings {
	float4 position : SV_POSITION;
	float4 s_texcoord_0 : TEXCOORD0;
	float3 s_texcoord_1 : TEXCOORD1;
	float3 s_texcoord_2 : TEXCOORD2;
	#ifdef ANISOTROPY
		float4 s_texcoord_3 : TEXCOORD3;
	#endif
};
