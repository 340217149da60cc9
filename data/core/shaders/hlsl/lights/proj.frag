/* A projected light added over the deferred buffers, for Direct3D, as lights/proj.frag: its
 * image thrown through the light's frustum, fading with distance as 1 - (d / r)^2 /
 * attenuation; with SHADOW its shadow map darkens what it hides.
 *
 * s_texture_0: depth; s_texture_1: colour (not read); s_texture_2: normal; s_texture_3: light
 * image; s_texture_4: translucent colour; s_texture_5: shadow depth.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/lights/light.hlsl>

TEXTURE_2D(3);
TEXTURE_2D(4);

float3 s_light_position;
float4 s_light_color;
float4 s_light_iradius;
float4x4 s_light_projection;
float3 s_material_shading;

#ifdef SHADOW
	SamplerComparisonState s_sampler_5 : register(s5);
	#define SHADOW_SAMPLER s_sampler_5
	#include <core/shaders/hlsl/common/shadow.hlsl>
	Texture2D s_texture_5 : register(t5);
#endif

// The light at one sample of the pixel.
float4 sampleLight(float2 uv, int index) {
	float3 position = lightPosition(uv, index);
	float3 normal = deferredNormal(TEXTURE_ARGUMENT(2), uv, index);
	float4 coord = mul(s_light_projection, float4(position, 1.0));
	coord.xyz /= coord.w;
	// Only what lies in front of the light and inside its frustum is lit.
	float3 inside = step(0.0, coord.xyz) * step(coord.xyz, 1.0);
	float frustum = inside.x * inside.y * inside.z * step(0.0, coord.w);
	float3 direction = s_light_position - position;
	float3 offset = direction * s_light_iradius.x;
	float falloff = lightFalloff(offset * s_light_iradius.w, offset) * frustum;
	float3 light = s_light_color.rgb * SAMPLE_2D(3, coord.xy).rgb *
		SAMPLE_2D(4, coord.xy).rgb * falloff;
	#ifdef SHADOW
		light *= shadowProj(s_texture_5, position);
	#endif
	float3 shading = deferredShading(TEXTURE_ARGUMENT(2), uv, index, s_material_shading);
	float2 terms = lightingTerms(NO_SURFACE, normal, normalize(direction), normalize(-position), shading);
	return deferredLightEncode(light * terms.x, light * terms.y);
}

float4 main(ScreenVaryings input) : SV_TARGET {
	float4 color = 0.0;
	for (int i = 0; i < DEFERRED_SAMPLES; i++)
		color += sampleLight(input.s_texcoord_0, i) / float(DEFERRED_SAMPLES);
	return color;
}

#endif
