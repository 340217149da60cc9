/* Up to four point lights of one batch added over mesh surfaces, for Direct3D, as
 * mesh/light_spot.frag: each fades as 1 - (d / r)^2 / attenuation to zero at its radius;
 * unused slots come black with radius 1. The surface colour is as common/surface.hlsl tells;
 * its alpha is the pass's alpha.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/surface.hlsl>
#include <core/shaders/hlsl/common/lighting.hlsl>

float4 s_light_positions[4];
float4 s_light_colors[4];
float4 s_light_iradiuses;
float4 s_light_attenuations;
float4 s_material_shadings[4];

float4 main(SurfaceVaryings input) : SV_TARGET {
	float3 position = input.s_texcoord_1;
	float3 normal = surfaceNormal(input);
	float3 view = normalize(-position);
	float4 albedo = surfaceColor(input);
	float3 color = 0.0;
	for (int i = 0; i < 4; i++) {
		float3 direction = s_light_positions[i].xyz - position;
		float3 scaled = direction * s_light_iradiuses[i];
		float falloff = lightFalloff(scaled, scaled * rsqrt(s_light_attenuations[i]));
		float3 shading = lighting(input, albedo.rgb, normal, normalize(direction), view, s_material_shadings[i].xyz);
		color += shading * s_light_colors[i].rgb * falloff;
	}
	return float4(color, albedo.a);
}

#endif
