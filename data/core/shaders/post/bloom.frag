/* The three blurred sizes of glow or bloom added, each by its exposure.
 *
 * s_texture_0: small; s_texture_1: medium; s_texture_2: large.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/post/bloom.frag>
#else

##version 150

uniform sampler2D s_texture_0;
uniform sampler2D s_texture_1;
uniform sampler2D s_texture_2;

uniform vec4 small_exposure;
uniform vec4 medium_exposure;
uniform vec4 large_exposure;

in vec2 s_texcoord_0;

out vec4 s_frag_color;

void main() {
	s_frag_color = texture(s_texture_0, s_texcoord_0) * small_exposure +
		texture(s_texture_1, s_texcoord_0) * medium_exposure +
		texture(s_texture_2, s_texcoord_0) * large_exposure;
}

#endif
