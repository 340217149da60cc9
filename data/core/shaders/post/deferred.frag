/* The deferred surfaces lit: the light buffer holds what the lights added, which takes the
 * scales of a material without its own (common/deferred.glsl), the ambient buffer how much of
 * the ambient light reaches each pixel.
 *
 * s_texture_0: colour; s_texture_1: normal; s_texture_2: ambient; s_texture_3: light.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/post/deferred.frag>
#else

##version 150

#include <core/shaders/common/deferred.glsl>

uniform DEFERRED_SAMPLER s_texture_0;
uniform sampler2D s_texture_2;
uniform sampler2D s_texture_3;

uniform vec4 s_ambient_color;

in vec2 s_texcoord_0;

out vec4 s_frag_color;

void main() {
	vec4 color = deferredTexel(s_texture_0, s_texcoord_0);
	float ambient = texture(s_texture_2, s_texcoord_0).r;
	vec3 light = deferredLightDecode(texture(s_texture_3, s_texcoord_0), color.rgb, vec2(2.0, 4.0));
	s_frag_color = vec4(color.rgb * s_ambient_color.rgb * ambient + light, color.a);
}

#endif
