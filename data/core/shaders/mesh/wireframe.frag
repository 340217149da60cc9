/* Mesh surfaces in the renderer's solid colour: white for the wireframe of the triangles, the
 * highlight's own colour when the visualizer marks a surface.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/mesh/wireframe.frag>
#else

##version 150

uniform vec4 s_solid_color;

out vec4 s_frag_color;

void main() {
	s_frag_color = s_solid_color;
}

#endif
