/* The vertex stage of projected volumes: the object writes the slices in camera space.
 * Attribute 0: position and the squared distance fade in w; attribute 1: the slice's texture
 * coordinates, the part of the beam's length behind it (0 at the origin, 1 at its end) and its
 * half size.
 *
 * s_texcoord_0: texture coordinates, the part of the beam, the fade.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef VERTEX
		#define VERTEX
	#endif
	#include <core/shaders/hlsl/volume/proj.vert>
#else

##version 150

uniform mat4 s_projection;

in vec4 s_attribute_0;
in vec4 s_attribute_1;

out vec4 s_texcoord_0;

void main() {
	gl_Position = s_projection * vec4(s_attribute_0.xyz, 1.0);
	s_texcoord_0 = vec4(s_attribute_1.xyz, s_attribute_0.w);
}

#endif
