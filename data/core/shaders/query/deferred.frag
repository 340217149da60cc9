/* The query box counted against the depth buffer: the pass writes no colour, only the samples
 * that pass the depth test count.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/query/deferred.frag>
#else

##version 150

out vec4 s_frag_color;

void main() {
	s_frag_color = vec4(0.0);
}

#endif
