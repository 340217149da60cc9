/* A world light added over the deferred buffers, for Direct3D, as lights/world.frag: parallel
 * light along its direction; with SHADOW its split shadow map darkens what it hides and its
 * translucent atlas filters the light where a split holds the point.
 *
 * s_texture_0: depth; s_texture_1: colour (not read); s_texture_2: normal; s_texture_3:
 * translucent colour; s_texture_4: shadow depth.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/lights/light.hlsl>

TEXTURE_2D(3);

float3 s_light_direction;
float4 s_light_color;
float3 s_material_shading;

#ifdef SHADOW
	SamplerComparisonState s_sampler_4 : register(s4);
	#define SHADOW_SAMPLER s_sampler_4
	#include <core/shaders/hlsl/common/shadow.hlsl>
	Texture2D s_texture_4 : register(t4);
#endif

// The light at one sample of the pixel.
float4 sampleLight(float2 uv, int index) {
	float3 position = lightPosition(uv, index);
	float3 normal = deferredNormal(TEXTURE_ARGUMENT(2), uv, index);
	float3 light = s_light_color.rgb;
	#ifdef SHADOW
		float4 coord = shadowWorldCoord(position);
		if (coord.x >= 0.0)
			light *= SAMPLE_2D(3, coord.xy).rgb;
		light *= shadowWorld(s_texture_4, coord);
	#endif
	float3 shading = deferredShading(TEXTURE_ARGUMENT(2), uv, index, s_material_shading);
	float2 terms = lightingTerms(NO_SURFACE, normal, normalize(s_light_direction), normalize(-position), shading);
	return deferredLightEncode(light * terms.x, light * terms.y);
}

float4 main(ScreenVaryings input) : SV_TARGET {
	float4 color = 0.0;
	for (int i = 0; i < DEFERRED_SAMPLES; i++)
		color += sampleLight(input.s_texcoord_0, i) / float(DEFERRED_SAMPLES);
	return color;
}

#endif
