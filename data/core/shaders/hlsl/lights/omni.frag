/* An omni light added over the deferred buffers, for Direct3D, as lights/omni.frag: an
 * ellipsoid of radii r around the light in its own axes, fading as 1 - |d / r|^2 / attenuation,
 * its image read along the light's axes and the translucent colour in world axes; with SHADOW
 * its shadow map darkens what it hides.
 *
 * s_texture_0: depth; s_texture_1: colour (not read); s_texture_2: normal; s_texture_3: light
 * image (cube); s_texture_4: translucent colour (cube); s_texture_5: shadow depth.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/lights/light.hlsl>

TEXTURE_CUBE(3);
TEXTURE_CUBE(4);

float4x4 s_imodelview;
float3 s_light_position;
float4 s_light_color;
float4 s_light_iradius;
float4x4 s_light_transform;
float3 s_material_shading;

#ifdef SHADOW
	SamplerComparisonState s_sampler_5 : register(s5);
	#define SHADOW_SAMPLER s_sampler_5
	#include <core/shaders/hlsl/common/shadow.hlsl>
	OMNI_SHADOW_TEXTURE s_texture_5 : register(t5);
#endif

// The light at one sample of the pixel.
float4 sampleLight(float2 uv, int index) {
	float3 position = lightPosition(uv, index);
	float3 normal = deferredNormal(TEXTURE_ARGUMENT(2), uv, index);
	float3 direction = s_light_position - position;
	// The transform's transpose on the right: the direction in the light's own axes.
	float3 local = mul(-direction, (float3x3)s_light_transform);
	float3 offset = local * s_light_iradius.xyz;
	float falloff = lightFalloff(offset * s_light_iradius.w, offset);
	float3 world = mul((float3x3)s_imodelview, -direction);
	float3 light = s_light_color.rgb * SAMPLE_CUBE(3, local).rgb *
		SAMPLE_CUBE(4, world).rgb * falloff;
	#ifdef SHADOW
		light *= shadowOmni(s_texture_5, mul((float3x3)s_imodelview, position - s_light_shadow_offset));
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
