/* The full-screen triangle of every post pass: its positions are already in clip space and its
 * texture coordinates run from 0 to 1 over the visible part, so the pass needs no matrix.
 * OpenGL's render targets are never upside down, so the texture coordinates are taken as they
 * come.
 *
 * Attributes: 0 position; 1 texture coordinates.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef VERTEX
		#define VERTEX
	#endif
	#include <core/shaders/hlsl/screen.vert>
#else

##version 150

in vec4 s_attribute_0;
in vec4 s_attribute_1;

out vec2 s_texcoord_0;

void main() {
	gl_Position = vec4(s_attribute_0.xy, 0.0, 1.0);
	s_texcoord_0 = s_attribute_1.xy;
}

#endif
