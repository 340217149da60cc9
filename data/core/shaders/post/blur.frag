/* A separable blur of nine binomial taps (1 8 28 56 70 56 28 8 1) / 256 along one axis.
 *
 * A pass that also shrinks the image along its axis spreads its taps by the ratio of the input
 * to the target, so every input texel still counts; the ratio is the change of the texture
 * coordinates from one pixel to the next, measured in input texels.
 *
 * HORIZONTAL: along the rows. VERTICAL: along the columns.
 * s_texture_0: the input.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/post/blur.frag>
#else

##version 150

uniform sampler2D s_texture_0;

in vec2 s_texcoord_0;

out vec4 s_frag_color;

const float WEIGHTS[5] = float[5](70.0 / 256.0, 56.0 / 256.0, 28.0 / 256.0, 8.0 / 256.0,
	1.0 / 256.0);

void main() {
	vec2 size = vec2(textureSize(s_texture_0, 0));
#ifdef HORIZONTAL
	float ratio = abs(dFdx(s_texcoord_0.x)) * size.x;
	vec2 offset = vec2(max(ratio, 1.0) / size.x, 0.0);
#else
	float ratio = abs(dFdy(s_texcoord_0.y)) * size.y;
	vec2 offset = vec2(0.0, max(ratio, 1.0) / size.y);
#endif
	vec4 color = texture(s_texture_0, s_texcoord_0) * WEIGHTS[0];
	for (int i = 1; i < 5; i++) {
		color += texture(s_texture_0, s_texcoord_0 + offset * float(i)) * WEIGHTS[i];
		color += texture(s_texture_0, s_texcoord_0 - offset * float(i)) * WEIGHTS[i];
	}
	s_frag_color = color;
}

#endif
