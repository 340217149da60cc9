/* Projected volumes: each slice of the beam a soft disc of "volume_color" (rgb, a its strength
 * per slice), (1 - r)^2 at the distance r from the slice's centre over its half size, fading
 * out along the beam as 1 - e (e: the part of the beam behind the slice) and with the distance
 * fade. With DIFFUSE the disc is the material's diffuse texture on unit 0 instead. The beam is
 * light: the colour comes premultiplied, with its strength in alpha, for a material that adds
 * it.
 *
 * s_texcoord_0: texture coordinates, the part of the beam, the fade.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/volume/proj.frag>
#else

##version 150

#ifdef DIFFUSE
	uniform sampler2D s_texture_0;
#endif

uniform vec4 volume_color;

in vec4 s_texcoord_0;

out vec4 s_frag_color;

void main() {
	#ifdef DIFFUSE
		vec4 slice = texture(s_texture_0, s_texcoord_0.xy);
	#else
		float reach = clamp(1.0 - length(s_texcoord_0.xy * 2.0 - 1.0), 0.0, 1.0);
		vec4 slice = vec4(reach * reach);
	#endif
	float strength = volume_color.a * (1.0 - clamp(s_texcoord_0.z, 0.0, 1.0)) * s_texcoord_0.w;
	s_frag_color = vec4(volume_color.rgb * slice.rgb, slice.a) * strength;
}

#endif
