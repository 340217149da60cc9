/* Mesh surfaces into the auxiliary buffer: the material's "glow_scale" colour marks the pixels
 * the surface covers, for the post effects that read the buffer.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/mesh/auxiliary.frag>
#else

##version 150

uniform vec4 glow_scale;

out vec4 s_frag_color;

void main() {
	s_frag_color = glow_scale;
}

#endif
