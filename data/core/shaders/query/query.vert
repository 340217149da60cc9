/* The bound box of an occlusion query: its corners come in camera space already.
 *
 * Attributes: 0 position.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef VERTEX
		#define VERTEX
	#endif
	#include <core/shaders/hlsl/query/query.vert>
#else

##version 150

uniform mat4 s_projection;

in vec4 s_attribute_0;

void main() {
	gl_Position = s_projection * vec4(s_attribute_0.xyz, 1.0);
}

#endif
