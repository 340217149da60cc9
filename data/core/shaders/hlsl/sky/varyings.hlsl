/* What the sky's vertex stage gives its fragment stage: TEXCOORD0 the dome's direction. */

struct SkyVaryings {
	float4 position : SV_POSITION;
	float3 s_texcoord_0 : TEXCOORD0;
};
