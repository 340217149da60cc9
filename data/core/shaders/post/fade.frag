/* The fade colour over the whole target; the pass blends it by its alpha.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/post/fade.frag>
#else

##version 150

uniform vec4 color;

out vec4 s_frag_color;

void main() {
	s_frag_color = color;
}

#endif
