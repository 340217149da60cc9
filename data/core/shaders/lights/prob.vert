/* A screen tile of the light probes: its corners come in normalised device coordinates, with
 * the same coordinates as texture coordinates, so the buffers are read where the tile lies.
 *
 * Attributes: 0 position; 1 texture coordinates.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef VERTEX
		#define VERTEX
	#endif
	#include <core/shaders/hlsl/lights/prob.vert>
#else

##version 150

in vec4 s_attribute_0;
in vec4 s_attribute_1;

out vec2 s_texcoord_0;

void main() {
	gl_Position = vec4(s_attribute_0.xy, 0.0, 1.0);
	s_texcoord_0 = s_attribute_1.xy * 0.5 + 0.5;
}

#endif
