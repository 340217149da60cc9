/* Mesh surfaces into the refraction buffer: the screen offset that bends what lies behind them,
 * from the camera-space normal, around one half in red and green, with the material's
 * "refraction_scale" as its strength in alpha (the refraction pass reads both).
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/mesh/refraction.frag>
#else

##version 150

uniform vec4 refraction_scale;

in vec3 s_texcoord_2;

out vec4 s_frag_color;

void main() {
	vec3 normal = normalize(s_texcoord_2);
	s_frag_color = vec4(normal.xy * 0.5 + 0.5, 0.0, refraction_scale.x);
}

#endif
