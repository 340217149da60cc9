/* An omni light added over mesh surfaces, for Direct3D, as mesh/light_omni.frag: an ellipsoid
 * of radii r around the light in its own axes, fading as 1 - |d / r|^2 / attenuation, its image
 * read along those axes from the light towards the point, the translucent colour in world
 * axes; with SHADOW its shadow map (common/shadow.hlsl) darkens what it hides.
 *
 * s_texture_1: light image (cube); s_texture_2: translucent colour (cube); s_texture_3: shadow
 * depth (a terrain's elsewhere, common/units.hlsl).
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/surface.hlsl>
#include <core/shaders/hlsl/common/lighting.hlsl>
#include <core/shaders/hlsl/common/units.hlsl>

TEXTURE_CUBE(LIGHT_IMAGE_UNIT);
TEXTURE_CUBE(LIGHT_COLOR_UNIT);

float3 s_light_position;
float4 s_light_color;
float4 s_light_iradius;
float4x4 s_light_transform;
float3 s_material_shading;

#ifdef SHADOW
	SamplerComparisonState LIGHT_DEPTH_SAMPLER : register(LIGHT_DEPTH_SAMPLER_SLOTS);
	#define SHADOW_SAMPLER LIGHT_DEPTH_SAMPLER
	#include <core/shaders/hlsl/common/shadow.hlsl>
	OMNI_SHADOW_TEXTURE LIGHT_DEPTH : register(LIGHT_DEPTH_SLOTS);
#endif

float4 main(SurfaceVaryings input) : SV_TARGET {
	float3 position = input.s_texcoord_1;
	float3 direction = s_light_position - position;
	// The transpose of the light's rotation: its axes' components along the direction.
	float3 local = mul(-direction, (float3x3)s_light_transform);
	float3 offset = local * s_light_iradius.xyz;
	float falloff = lightFalloff(offset * s_light_iradius.w, offset);
	float4 albedo = surfaceColor(input);
	float3 world = mul((float3x3)s_imodelview, -direction);
	float3 light = s_light_color.rgb * SAMPLE_CUBE(LIGHT_IMAGE_UNIT, local).rgb *
		SAMPLE_CUBE(LIGHT_COLOR_UNIT, world).rgb * falloff;
	#ifdef SHADOW
		light *= shadowOmni(LIGHT_DEPTH, mul((float3x3)s_imodelview, position - s_light_shadow_offset));
	#endif
	float3 color = lighting(input, albedo.rgb, surfaceNormal(input), normalize(direction),
		normalize(-position), s_material_shading);
	return float4(color * light, albedo.a);
}

#endif
