/* The vertex stage of box volumes: the object writes its polygons in camera space (attribute
 * 0; attributes 1 and 2, the ray's entry and exit points, are not read: the fragments find both
 * exactly from the box itself, volume/box.frag).
 *
 * s_texcoord_0: camera-space position.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef VERTEX
		#define VERTEX
	#endif
	#include <core/shaders/hlsl/volume/box.vert>
#else

##version 150

uniform mat4 s_projection;

in vec4 s_attribute_0;

out vec3 s_texcoord_0;

void main() {
	gl_Position = s_projection * vec4(s_attribute_0.xyz, 1.0);
	s_texcoord_0 = s_attribute_0.xyz;
}

#endif
