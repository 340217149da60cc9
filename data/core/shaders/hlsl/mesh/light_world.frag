/* A world light added over mesh surfaces, for Direct3D, as mesh/light_world.frag: parallel
 * light along its direction with no falloff; with SHADOW its split shadow map darkens what it
 * hides and its translucent atlas filters the light where a split holds the point.
 *
 * s_texture_2: translucent colour; s_texture_3: shadow depth (a terrain's elsewhere,
 * common/units.hlsl).
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/surface.hlsl>
#include <core/shaders/hlsl/common/lighting.hlsl>
#include <core/shaders/hlsl/common/units.hlsl>

TEXTURE_2D(LIGHT_COLOR_UNIT);

float3 s_light_direction;
float4 s_light_color;
float3 s_material_shading;

#ifdef SHADOW
	SamplerComparisonState LIGHT_DEPTH_SAMPLER : register(LIGHT_DEPTH_SAMPLER_SLOTS);
	#define SHADOW_SAMPLER LIGHT_DEPTH_SAMPLER
	#include <core/shaders/hlsl/common/shadow.hlsl>
	Texture2D LIGHT_DEPTH : register(LIGHT_DEPTH_SLOTS);
#endif

float4 main(SurfaceVaryings input) : SV_TARGET {
	float3 position = input.s_texcoord_1;
	float4 albedo = surfaceColor(input);
	float3 light = s_light_color.rgb;
	#ifdef SHADOW
		float4 coord = shadowWorldCoord(position);
		if (coord.x >= 0.0)
			light *= SAMPLE_2D(LIGHT_COLOR_UNIT, coord.xy).rgb;
		light *= shadowWorld(LIGHT_DEPTH, coord);
	#endif
	float3 color = lighting(input, albedo.rgb, surfaceNormal(input), normalize(s_light_direction),
		normalize(-position), s_material_shading);
	return float4(color * light, albedo.a);
}

#endif
