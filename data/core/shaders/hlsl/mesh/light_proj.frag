/* A projected light added over mesh surfaces, for Direct3D, as mesh/light_proj.frag: only
 * what lies in front of the light and inside its frustum is lit, its colour through its image
 * and its second texture at the projected point, fading over its radius; with SHADOW its map
 * darkens what it hides.
 *
 * s_texture_1, s_texture_2: the light's textures; s_texture_3: shadow depth (a terrain's
 * elsewhere, common/units.hlsl).
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/surface.hlsl>
#include <core/shaders/hlsl/common/lighting.hlsl>
#include <core/shaders/hlsl/common/units.hlsl>

TEXTURE_2D(LIGHT_IMAGE_UNIT);
TEXTURE_2D(LIGHT_COLOR_UNIT);

float3 s_light_position;
float4 s_light_color;
float4 s_light_iradius;
float4x4 s_light_projection;
float3 s_material_shading;

#ifdef SHADOW
	SamplerComparisonState LIGHT_DEPTH_SAMPLER : register(LIGHT_DEPTH_SAMPLER_SLOTS);
	#define SHADOW_SAMPLER LIGHT_DEPTH_SAMPLER
	#include <core/shaders/hlsl/common/shadow.hlsl>
	Texture2D LIGHT_DEPTH : register(LIGHT_DEPTH_SLOTS);
#endif

float4 main(SurfaceVaryings input) : SV_TARGET {
	float3 position = input.s_texcoord_1;
	float4 coord = mul(s_light_projection, float4(position, 1.0));
	coord.xyz /= coord.w;
	// Only what lies in front of the light and inside its frustum is lit.
	float3 inside = step(0.0, coord.xyz) * step(coord.xyz, 1.0);
	float frustum = inside.x * inside.y * inside.z * step(0.0, coord.w);
	float3 direction = s_light_position - position;
	float3 offset = direction * s_light_iradius.x;
	float falloff = lightFalloff(offset * s_light_iradius.w, offset) * frustum;
	float4 albedo = surfaceColor(input);
	float3 light = s_light_color.rgb * SAMPLE_2D(LIGHT_IMAGE_UNIT, coord.xy).rgb *
		SAMPLE_2D(LIGHT_COLOR_UNIT, coord.xy).rgb * falloff;
	#ifdef SHADOW
		light *= shadowProj(LIGHT_DEPTH, position);
	#endif
	float3 color = lighting(input, albedo.rgb, surfaceNormal(input), normalize(direction),
		normalize(-position), s_material_shading);
	return float4(color * light, albedo.a);
}

#endif
