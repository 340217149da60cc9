/* The light probes of a screen tile added over the deferred buffers, nearest first. Each probe
 * is eleven vectors: its camera-space centre with the square of its largest radius; the inverse
 * of its attenuation; then its nine lighting coefficients, with the probe's axes (scaled by its
 * radii) spread over their fourth components. A probe lights the points inside its ellipsoid,
 * fading to zero at its border, from its coefficients evaluated at the surface's world normal.
 * With SPECULAR the coefficients are read along the reflected view too, weighted by Fresnel's
 * term.
 *
 * The deferred buffers are read as common/deferred.glsl tells. "fresnel" is (bias, 1 - bias,
 * power); "distance" how far from the camera probes reach; "attenuation" the power of the fade
 * towards a probe's border.
 *
 * s_texture_0: depth; s_texture_1: colour (not read: the light buffer takes light alone);
 * s_texture_2: normal.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/lights/prob.frag>
#else

##version 150

#include <core/shaders/common/deferred.glsl>

uniform DEFERRED_SAMPLER s_texture_0;
uniform DEFERRED_SAMPLER s_texture_2;

uniform vec4 projection;
uniform vec4 fresnel;
uniform vec4 distance;
uniform vec4 attenuation;
uniform vec4 diffuse_scale;
uniform vec4 specular_scale;
uniform vec4 s_depth_range;
uniform mat4 s_imodelview;
uniform vec2 s_light_prob_bounds;
uniform vec4 s_light_prob_parameters[176];
uniform int s_light_prob_num_parameters;

in vec2 s_texcoord_0;

out vec4 s_frag_color;

// The probe's light along the world direction d. The coefficients come premultiplied by the
// basis constants, so only the polynomial terms remain, in the probe's order and signs.
vec3 probeLight(int base, vec3 d) {
	float basis[9] = float[9](1.0, -d.y, d.z, d.x, d.x * d.y, d.y * d.z, d.x * d.z,
		3.0 * d.z * d.z - 1.0, d.x * d.x - d.y * d.y);
	vec3 light = vec3(0.0);
	for (int k = 0; k < 9; k++)
		light += s_light_prob_parameters[base + 2 + k].rgb * basis[k];
	return max(light, vec3(0.0));
}

// How much of the probe reaches the camera-space point: 1 at its centre, 0 at its border.
float probeWeight(int base, vec3 position) {
	vec4 center = s_light_prob_parameters[base];
	vec3 offset = position - center.xyz;
	if (dot(offset, offset) > center.w)
		return 0.0;
	vec3 local = vec3(0.0);
	for (int k = 0; k < 3; k++) {
		vec3 axis = vec3(s_light_prob_parameters[base + 2 + k * 3].w, s_light_prob_parameters[base + 3 + k * 3].w,
			s_light_prob_parameters[base + 4 + k * 3].w);
		// The axis is the unit axis over the square root of its radius: twice that is offset / radius.
		local[k] = dot(offset, axis) * length(axis);
	}
	float inside = clamp(1.0 - dot(local, local), 0.0, 1.0);
	return pow(inside, attenuation.x);
}

// The light at one sample of the pixel.
vec4 sampleLight(int index) {
	float depth = deferredDepth(s_texture_0, s_texcoord_0, index) * s_depth_range.y;
	vec3 position = deferredPosition(projection, s_texcoord_0, depth);
	if (position.z < s_light_prob_bounds.x || position.z > s_light_prob_bounds.y || depth > distance.x)
		return vec4(0.0);
	vec3 normal = deferredNormal(s_texture_2, s_texcoord_0, index);
	vec3 world_normal = normalize(mat3(s_imodelview) * normal);
	#ifdef SPECULAR
		vec3 view = normalize(-position);
		vec3 world_reflection = normalize(mat3(s_imodelview) * reflect(-view, normal));
		float facing = 1.0 - max(dot(normal, view), 0.0);
		float reflectance = (fresnel.x + fresnel.y * pow(facing, fresnel.z)) * specular_scale.x;
	#endif
	// Nearer probes cover farther ones: each takes its weight of what is still uncovered.
	vec3 diffuse = vec3(0.0);
	vec3 specular = vec3(0.0);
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

void main() {
	s_frag_color = vec4(0.0);
	for (int i = 0; i < DEFERRED_SAMPLES; i++)
		s_frag_color += sampleLight(i) / float(DEFERRED_SAMPLES);
}

#endif
