/* What glows, at half size: the screen where the surface marks its colour as emissive (the
 * deferred colour's alpha), above "threshold".
 *
 * s_texture_0: screen colour; s_texture_1: depth; s_texture_2: deferred colour.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/post/glow.frag>
#else

##version 150

#include <core/shaders/common/deferred.glsl>

uniform sampler2D s_texture_0;
uniform DEFERRED_SAMPLER s_texture_2;

uniform vec4 threshold;

in vec2 s_texcoord_0;

out vec4 s_frag_color;

void main() {
	vec4 color = texture(s_texture_0, s_texcoord_0) * deferredTexel(s_texture_2, s_texcoord_0).a;
	s_frag_color = max(color - threshold, vec4(0.0));
}

#endif
