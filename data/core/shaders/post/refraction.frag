/* The screen bent by the refraction buffer, whose red and green hold the offset around one
 * half; with DISPERSION the channels bend by "dispersion" each, apart.
 *
 * s_texture_0: screen colour; s_texture_1: refraction, a deferred buffer (common/deferred.glsl).
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/post/refraction.frag>
#else

##version 150

#include <core/shaders/common/deferred.glsl>

uniform sampler2D s_texture_0;
uniform DEFERRED_SAMPLER s_texture_1;

uniform vec4 dispersion;

in vec2 s_texcoord_0;

out vec4 s_frag_color;

void main() {
	vec4 refraction = deferredTexel(s_texture_1, s_texcoord_0);
	vec2 offset = (refraction.xy - 0.5) * refraction.w;
#ifdef DISPERSION
	vec4 color;
	color.r = texture(s_texture_0, s_texcoord_0 + offset * dispersion.r).r;
	color.g = texture(s_texture_0, s_texcoord_0 + offset * dispersion.g).g;
	color.b = texture(s_texture_0, s_texcoord_0 + offset * dispersion.b).b;
	color.a = 1.0;
	s_frag_color = color;
#else
	s_frag_color = texture(s_texture_0, s_texcoord_0 + offset);
#endif
}

#endif
