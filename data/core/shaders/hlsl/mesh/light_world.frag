/* A world light added over mesh surfaces, for Direct3D, as mesh/light_world.frag: parallel
 * light along its direction with no falloff; with SHADOW its split shadow map darkens what it
 * hides and its translucent atlas filters the light where a split holds the point.
 *
 * s_texture_2: translucent colour; s_texture_3: shadow depth.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/surface.hlsl>
#include <core/shaders/hlsl/common/lighting.hlsl>

Texture2D s_texture_2 : register(t2);
SamplerState s_sampler_2 : register(s2);

float3 s_light_direction;
float4 s_light_color;
float3 s_material_shading;

#ifdef SHADOW
	#include <core/shaders/hlsl/common/shadow.hlsl>
	Texture2D s_texture_3 : register(t3);
#endif

float4 main(SurfaceVaryings input) : SV_TARGET {
	float3 position = input.s_texcoord_1;
	float4 albedo = surfaceColor(input);
	float3 light = s_light_color.rgb;
	#ifdef SHADOW
		float4 coord = shadowWorldCoord(position);
		if (coord.x >= 0.0)
			light *= s_texture_2.Sample(s_sampler_2, coord.xy).rgb;
		light *= shadowWorld(s_texture_3, coord);
	#endif
	float3 color = lighting(input, albedo.rgb, surfaceNormal(input), normalize(s_light_direction),
		normalize(-position), s_material_shading);
	return float4(color * light, albedo.a);
}

#endif
