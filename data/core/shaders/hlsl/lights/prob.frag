/* The light probes of a screen tile added over the deferred buffers, nearest first, for
 * Direct3D, as lights/prob.frag. Each probe is eleven vectors: its camera-space centre with the
 * square of its largest radius; the inverse of its attenuation; then its nine lighting
 * coefficients, with the probe's axes (scaled by its radii) spread over their fourth
 * components. With SPECULAR the coefficients are read along the reflected view too, weighted by
 * Fresnel's term.
 *
 * s_texture_0: depth; s_texture_1: colour (not read); s_texture_2: normal.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/lights/light.hlsl>

float4 fresnel;
float4 distance;
float4 attenuation;
float4 diffuse_scale;
float4 specular_scale;
float4x4 s_imodelview;
float2 s_light_prob_bounds;
float4 s_light_prob_parameters[176];
int s_light_prob_num_parameters;

// The probe's light along the world direction d. The coefficients come premultiplied by the
// basis constants, so only the polynomial terms remain, in the probe's order and signs.
float3 probeLight(int base, float3 d) {
	float basis[9] = {1.0, -d.y, d.z, d.x, d.x * d.y, d.y * d.z, d.x * d.z,
		3.0 * d.z * d.z - 1.0, d.x * d.x - d.y * d.y};
	float3 light = 0.0;
	for (int k = 0; k < 9; k++)
		light += s_light_prob_parameters[base + 2 + k].rgb * basis[k];
	return max(light, 0.0);
}

// How much of the probe reaches the camera-space point: 1 at its centre, 0 at its border.
float probeWeight(int base, float3 position) {
	float4 center = s_light_prob_parameters[base];
	float3 offset = position - center.xyz;
	if (dot(offset, offset) > center.w)
		return 0.0;
	float3 local = 0.0;
	for (int k = 0; k < 3; k++) {
		float3 axis = float3(s_light_prob_parameters[base + 2 + k * 3].w, s_light_prob_parameters[base + 3 + k * 3].w,
			s_light_prob_parameters[base + 4 + k * 3].w);
		// The axis is the unit axis over the square root of its radius: twice that is offset / radius.
		local[k] = dot(offset, axis) * length(axis);
	}
	float inside = saturate(1.0 - dot(local, local));
	return pow(inside, attenuation.x);
}

// The light at one sample of the pixel.
float4 sampleLight(float2 uv, int index) {
	float depth = deferredDepth(TEXTURE_ARGUMENT(0), uv, index) * s_depth_range.y;
	float3 position = deferredPosition(projection, uv, depth);
	if (position.z < s_light_prob_bounds.x || position.z > s_light_prob_bounds.y || depth > distance.x)
		return 0.0;
	float3 normal = deferredNormal(TEXTURE_ARGUMENT(2), uv, index);
	float3 world_normal = normalize(mul((float3x3)s_imodelview, normal));
	#ifdef SPECULAR
		float3 view = normalize(-position);
		float3 world_reflection = normalize(mul((float3x3)s_imodelview, reflect(-view, normal)));
		float facing = 1.0 - max(dot(normal, view), 0.0);
		float reflectance = (fresnel.x + fresnel.y * pow(facing, fresnel.z)) * specular_scale.x;
	#endif
	// Nearer probes cover farther ones: each takes its weight of what is still uncovered.
	float3 diffuse = 0.0;
	float3 specular = 0.0;
	float uncovered = 1.0;
	int count = clamp(s_light_prob_num_parameters, 0, 176) / 11;
	for (int i = 0; i < count && uncovered > 0.0; i++) {
		int base = i * 11;
		float weight = probeWeight(base, position) * uncovered;
		diffuse += probeLight(base, world_normal) * diffuse_scale.x * weight;
		#ifdef SPECULAR
			specular += probeLight(base, world_reflection) * reflectance * weight;
		#endif
		uncovered -= weight;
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
