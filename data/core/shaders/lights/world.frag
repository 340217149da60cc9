/* A world light added over the deferred buffers: parallel light along its direction, with no
 * falloff. With SHADOW its split shadow map darkens what it hides towards the shadow ambient,
 * and its translucent atlas filters the light where a split holds the point.
 *
 * The deferred buffers and the shadow map are read as common/deferred.glsl and
 * common/shadow.glsl tell.
 *
 * s_texture_0: depth; s_texture_1: colour (not read: the light buffer takes light alone);
 * s_texture_2: normal; s_texture_3: translucent colour; s_texture_4: shadow depth.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/lights/world.frag>
#else

##version 150

#include <core/shaders/common/deferred.glsl>
#include <core/shaders/common/lighting.glsl>

uniform DEFERRED_SAMPLER s_texture_0;
uniform DEFERRED_SAMPLER s_texture_2;
uniform sampler2D s_texture_3;

uniform vec4 projection;
uniform vec4 s_depth_range;
uniform vec3 s_light_direction;
uniform vec4 s_light_color;
uniform vec3 s_material_shading;

#ifdef SHADOW
	#include <core/shaders/common/shadow.glsl>
	uniform sampler2DShadow s_texture_4;
#endif

in vec2 s_texcoord_0;

out vec4 s_frag_color;

// The light at one sample of the pixel.
vec4 sampleLight(int index) {
	float depth = deferredDepth(s_texture_0, s_texcoord_0, index) * s_depth_range.y;
	vec3 position = deferredPosition(projection, s_texcoord_0, depth);
	vec3 normal = deferredNormal(s_texture_2, s_texcoord_0, index);
	vec3 light = s_light_color.rgb;
	#ifdef SHADOW
		vec4 coord = shadowWorldCoord(position);
		if (coord.x >= 0.0)
			light *= texture(s_texture_3, coord.xy).rgb;
		light *= shadowWorld(s_texture_4, coord);
	#endif
	vec3 shading = deferredShading(s_texture_2, s_texcoord_0, index, s_material_shading);
	vec2 terms = lightingTerms(normal, normalize(s_light_direction), normalize(-position), shading);
	return deferredLightEncode(light * terms.x, light * terms.y);
}

void main() {
	s_frag_color = vec4(0.0);
	for (int i = 0; i < DEFERRED_SAMPLES; i++)
		s_frag_color += sampleLight(i) / float(DEFERRED_SAMPLES);
}

#endif
