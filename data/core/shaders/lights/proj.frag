/* A projected light added over the deferred buffers: its image is thrown through the light's
 * frustum and fades with distance as 1 - (d / r)^2 / attenuation. With SHADOW its shadow map
 * darkens what it hides towards the shadow ambient. The light's projection carries camera space
 * to its texture space.
 *
 * The deferred buffers and the shadow map are read as common/deferred.glsl and
 * common/shadow.glsl tell.
 *
 * s_texture_0: depth; s_texture_1: colour (not read: the light buffer takes light alone);
 * s_texture_2: normal; s_texture_3: light image; s_texture_4: translucent colour; s_texture_5:
 * shadow depth.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/lights/proj.frag>
#else

##version 150

#include <core/shaders/common/deferred.glsl>
#include <core/shaders/common/lighting.glsl>

uniform DEFERRED_SAMPLER s_texture_0;
uniform DEFERRED_SAMPLER s_texture_2;
uniform sampler2D s_texture_3;
uniform sampler2D s_texture_4;

uniform vec4 projection;
uniform vec4 s_depth_range;
uniform vec3 s_light_position;
uniform vec4 s_light_color;
uniform vec4 s_light_iradius;
uniform mat4 s_light_projection;
uniform vec3 s_material_shading;

#ifdef SHADOW
	#include <core/shaders/common/shadow.glsl>
	uniform sampler2DShadow s_texture_5;
#endif

in vec2 s_texcoord_0;

out vec4 s_frag_color;

// The light at one sample of the pixel.
vec4 sampleLight(int index) {
	float depth = deferredDepth(s_texture_0, s_texcoord_0, index) * s_depth_range.y;
	vec3 position = deferredPosition(projection, s_texcoord_0, depth);
	vec3 normal = deferredNormal(s_texture_2, s_texcoord_0, index);
	vec4 coord = s_light_projection * vec4(position, 1.0);
	coord.xyz /= coord.w;
	// Only what lies in front of the light and inside its frustum is lit.
	vec3 inside = step(vec3(0.0), coord.xyz) * step(coord.xyz, vec3(1.0));
	float frustum = inside.x * inside.y * inside.z * step(0.0, coord.w);
	vec3 direction = s_light_position - position;
	vec3 offset = direction * s_light_iradius.x;
	float falloff = lightFalloff(offset * s_light_iradius.w, offset) * frustum;
	vec3 light = s_light_color.rgb * texture(s_texture_3, coord.xy).rgb * texture(s_texture_4, coord.xy).rgb * falloff;
	#ifdef SHADOW
		light *= shadowProj(s_texture_5, position);
	#endif
	vec3 shading = deferredShading(s_texture_2, s_texcoord_0, index, s_material_shading);
	vec2 terms = lightingTerms(normal, normalize(direction), normalize(-position), shading);
	return deferredLightEncode(light * terms.x, light * terms.y);
}

void main() {
	s_frag_color = vec4(0.0);
	for (int i = 0; i < DEFERRED_SAMPLES; i++)
		s_frag_color += sampleLight(i) / float(DEFERRED_SAMPLES);
}

#endif
