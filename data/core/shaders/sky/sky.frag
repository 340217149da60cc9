/* The sky's colour: the horizon colour at and below the horizon, the zenith colour straight up,
 * and between them a blend by the sine of the elevation (the direction's z in the sky's frame).
 *
 * sky_horizon_color, sky_zenith_color: the material's two colours (shared parameters).
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/sky/sky.frag>
#else

##version 150

uniform vec4 sky_horizon_color;
uniform vec4 sky_zenith_color;

in vec3 s_texcoord_0;

out vec4 s_frag_color;

void main() {
	float elevation = clamp(normalize(s_texcoord_0).z, 0.0, 1.0);
	s_frag_color = mix(sky_horizon_color, sky_zenith_color, elevation);
}

#endif
