/* Mesh surfaces into the refraction buffer, as mesh/refraction.frag: the screen offset from the
 * camera-space normal around one half in red and green, "refraction_scale" in alpha.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/varyings.hlsl>

float4 refraction_scale;

float4 main(SurfaceVaryings input) : SV_TARGET {
	float3 normal = normalize(input.s_texcoord_2);
	return float4(normal.xy * 0.5 + 0.5, 0.0, refraction_scale.x);
}

#endif
