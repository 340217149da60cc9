/* Up to four point lights of one batch added over the deferred buffers. Unused slots come black
 * with radius 1, so they add nothing and need no branch. Each light fades as
 * 1 - (d / r)^2 / attenuation to zero at its radius, with d its distance.
 *
 * The deferred buffers are read as common/deferred.glsl tells.
 *
 * s_texture_0: depth; s_texture_1: colour (not read: the light buffer takes light alone);
 * s_texture_2: normal.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/lights/spot.frag>
#else

##version 150

#include <core/shaders/common/deferred.glsl>
#include <core/shaders/common/lighting.glsl>

uniform DEFERRED_SAMPLER s_texture_0;
uniform DEFERRED_SAMPLER s_texture_2;

uniform vec4 projection;
uniform vec4 s_depth_range;
uniform vec4 s_light_positions[4];
uniform vec4 s_light_colors[4];
uniform vec4 s_light_iradiuses;
uniform vec4 s_light_attenuations;
uniform vec4 s_material_shadings[4];

in vec2 s_texcoord_0;

out vec4 s_frag_color;

// The light at one sample of the pixel.
vec4 sampleLight(int index) {
	float depth = deferredDepth(s_texture_0, s_texcoord_0, index) * s_depth_range.y;
	vec3 position = deferredPosition(projection, s_texcoord_0, depth);
	vec3 normal = deferredNormal(s_texture_2, s_texcoord_0, index);
	vec3 view = normalize(-position);
	vec3 diffuse = vec3(0.0);
	vec3 specular = vec3(0.0);
	for (int i = 0; i < 4; i++) {
		vec3 direction = s_light_positions[i].xyz - position;
		vec3 scaled = direction * s_light_iradiuses[i];
		float falloff = lightFalloff(scaled, scaled * inversesqrt(s_light_attenuations[i]));
		vec2 terms = lightingTerms(normal, normalize(direction), view,
			deferredShading(s_texture_2, s_texcoord_0, index, s_material_shadings[i].xyz));
		vec3 light = s_light_colors[i].rgb * falloff;
		diffuse += light * terms.x;
		specular += light * terms.y;
	}
	return deferredLightEncode(diffuse, specular);
}

void main() {
	s_frag_color = vec4(0.0);
	for (int i = 0; i < DEFERRED_SAMPLES; i++)
		s_frag_color += sampleLight(i) / float(DEFERRED_SAMPLES);
}

#endif
