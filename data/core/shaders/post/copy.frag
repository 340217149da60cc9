/* The input as it is: the blending the caller has set decides how it meets the target, over it
 * for a reduced batch, behind it for a background one.
 *
 * s_texture_0: the input.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/post/copy.frag>
#else

##version 150

uniform sampler2D s_texture_0;

in vec2 s_texcoord_0;

out vec4 s_frag_color;

void main() {
	s_frag_color = texture(s_texture_0, s_texcoord_0);
}

#endif
