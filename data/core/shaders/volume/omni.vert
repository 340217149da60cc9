/* The vertex stage of omni volumes: the object writes the halos in camera space. Attribute 0:
 * position; attribute 1: the point of the rectangle the vertex glows from; attribute 2: the
 * halo's intensity and radius.
 *
 * s_texcoord_0: camera-space position; s_texcoord_1: the glow's point; s_texcoord_2: intensity
 * and radius.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef VERTEX
		#define VERTEX
	#endif
	#include <core/shaders/hlsl/volume/omni.vert>
#else

##version 150

uniform mat4 s_projection;

in vec4 s_attribute_0;
in vec4 s_attribute_1;
in vec4 s_attribute_2;

out vec3 s_texcoord_0;
out vec3 s_texcoord_1;
out vec2 s_texcoord_2;

void main() {
	gl_Position = s_projection * vec4(s_attribute_0.xyz, 1.0);
	s_texcoord_0 = s_attribute_0.xyz;
	s_texcoord_1 = s_attribute_1.xyz;
	s_texcoord_2 = s_attribute_2.xy;
}

#endif
