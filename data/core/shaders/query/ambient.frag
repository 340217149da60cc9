/* The query box shown for debugging, in a half-transparent red that stands out of any scene.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/query/ambient.frag>
#else

##version 150

out vec4 s_frag_color;

void main() {
	s_frag_color = vec4(1.0, 0.0, 0.0, 0.5);
}

#endif
