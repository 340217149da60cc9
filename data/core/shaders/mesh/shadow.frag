/* Mesh surfaces casting shadows: the shadow maps keep the depth alone, which the rasteriser
 * writes, so there is no colour to give.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/mesh/shadow.frag>
#else

##version 150

void main() {
}

#endif
