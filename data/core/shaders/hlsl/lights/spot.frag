/* Up to four point lights of one batch added over the deferred buffers, for Direct3D, as
 * lights/spot.frag: each fades as 1 - (d / r)^2 / attenuation to zero at its radius.
 *
 * s_texture_0: depth; s_texture_1: colour (not read); s_texture_2: normal.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/lights/light.hlsl>

float4 s_light_positions[4];
float4 s_light_colors[4];
float4 s_light_iradiuses;
float4 s_light_attenuations;
float4 s_material_shadings[4];

// The light at one sample of the pixel.
float4 sampleLight(float2 uv, int index) {
	float3 position = lightPosition(uv, index);
	float3 normal = deferredNormal(TEXTURE_ARGUMENT(2), uv, index);
	float3 view = normalize(-position);
	float3 diffuse = 0.0;
	float3 specular = 0.0;
	for (int i = 0; i < 4; i++) {
		float3 direction = s_light_positions[i].xyz - position;
		float3 scaled = direction * s_light_iradiuses[i];
		float falloff = lightFalloff(scaled, scaled * rsqrt(s_light_attenuations[i]));
		float2 terms = lightingTerms(NO_SURFACE, normal, normalize(direction), view,
			deferredShading(TEXTURE_ARGUMENT(2), uv, index, s_material_shadings[i].xyz));
		float3 light = s_light_colors[i].rgb * falloff;
		diffuse += light * terms.x;
		specular += light * terms.y;
	}
	return deferredLightEncode(diffuse, specular);
}

float4 main(ScreenVaryings input) : SV_TARGET {
	float4 color = 0.0;
	for (int i = 0; i < DEFERRED_SAMPLES; i++)
		color += sampleLight(input.s_texcoord_0, i) / float(DEFERRED_SAMPLES);
	return color;
}

#endif
