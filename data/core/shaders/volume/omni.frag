/* Omni volumes: a glow of "volume_color" (rgb, a its strength) around the rectangle, the
 * intensity the object gives times (1 - r / radius)^2 at the distance r from the glow's point,
 * nothing from the radius on. The glow is light: the colour comes premultiplied, with the glow's
 * strength in alpha, for a material that adds it.
 *
 * s_texcoord_0: camera-space position; s_texcoord_1: the glow's point; s_texcoord_2: intensity
 * and radius.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/volume/omni.frag>
#else

##version 150

uniform vec4 volume_color;

in vec3 s_texcoord_0;
in vec3 s_texcoord_1;
in vec2 s_texcoord_2;

out vec4 s_frag_color;

void main() {
	float reach = clamp(1.0 - distance(s_texcoord_0, s_texcoord_1) / max(s_texcoord_2.y, 1e-6), 0.0, 1.0);
	float glow = s_texcoord_2.x * reach * reach * volume_color.a;
	s_frag_color = vec4(volume_color.rgb * glow, glow);
}

#endif
