/* Volumetric shadows: rays of sky light streaked from the sun over whatever blocks it.
 *
 * SAMPLE: 1 where the depth buffer holds the sky, 0 elsewhere, at half size (s_texture_0
 * depth).
 * SHADOW: the sky samples gathered along the line to the sun's place "texcoord" (x, y, the
 * streak's length in z), each one weaker by "attenuation", scaled by "exposure" (s_texture_0
 * the sky samples).
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/post/volumetric.frag>
#else

##version 150

#include <core/shaders/common/deferred.glsl>

#ifdef SAMPLE
	uniform DEFERRED_SAMPLER s_texture_0;
#else
	uniform sampler2D s_texture_0;
#endif

uniform vec4 texcoord;
uniform vec4 attenuation;
uniform vec4 exposure;

in vec2 s_texcoord_0;

out vec4 s_frag_color;

#ifdef QUALITY_HIGH
	#define TAPS 32
#else
	#define TAPS 16
#endif

#ifdef SAMPLE
void main() {
	s_frag_color = vec4(step(0.999, deferredDepth(s_texture_0, s_texcoord_0)));
}
#endif

#ifdef SHADOW
void main() {
	vec2 offset = (texcoord.xy - s_texcoord_0) * texcoord.z / float(TAPS);
	vec4 sum = vec4(0.0);
	float weight = 1.0;
	for (int i = 0; i < TAPS; i++) {
		sum += texture(s_texture_0, s_texcoord_0 + offset * float(i)) * weight;
		weight *= attenuation.x;
	}
	s_frag_color = sum * exposure.x / float(TAPS);
}
#endif

#endif
