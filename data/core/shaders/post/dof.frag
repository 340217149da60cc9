/* Depth of field at half size: the colour with its blur amount in alpha, then blurred by it.
 *
 * SAMPLE: the blur amount from the depth and "blur_range" (the focal depth over the far
 * distance, the far distance over the blur range, negative for the far side, and the power):
 * 0 in focus, 1 at the end of the range (s_texture_0 colour, s_texture_1 depth).
 * HBLUR, VBLUR: a blur along rows or columns reaching "blur_radius" pixels where the amount
 * is 1, each tap counted by its own amount so that sharp pixels do not bleed.
 * HEXTRUDE, VEXTRUDE: the largest amount within the radius, the colour kept, so that the near
 * blur spreads over what lies behind its edges.
 * s_texture_0: the input.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/post/dof.frag>
#else

##version 150

#include <core/shaders/common/deferred.glsl>

uniform sampler2D s_texture_0;
uniform DEFERRED_SAMPLER s_texture_1;

uniform vec4 blur_range;
uniform vec4 blur_radius;

in vec2 s_texcoord_0;

out vec4 s_frag_color;

#define TAPS 8

#ifdef SAMPLE
void main() {
	float depth = deferredDepth(s_texture_1, s_texcoord_0);
	float amount = clamp((blur_range.x - depth) * blur_range.y, 0.0, 1.0);
	s_frag_color = vec4(texture(s_texture_0, s_texcoord_0).rgb, pow(amount, blur_range.z));
}
#endif

#if defined(HBLUR) || defined(VBLUR) || defined(HEXTRUDE) || defined(VEXTRUDE)
vec2 axis() {
	vec2 texel = 1.0 / vec2(textureSize(s_texture_0, 0));
#if defined(HBLUR) || defined(HEXTRUDE)
	return vec2(texel.x, 0.0);
#else
	return vec2(0.0, texel.y);
#endif
}
#endif

#if defined(HBLUR) || defined(VBLUR)
void main() {
	vec4 center = texture(s_texture_0, s_texcoord_0);
	vec2 offset = axis() * blur_radius.x * center.a / float(TAPS);
	vec4 sum = vec4(center.rgb, 1.0);
	for (int i = -TAPS; i <= TAPS; i++) {
		vec4 tap = texture(s_texture_0, s_texcoord_0 + offset * float(i));
		sum += vec4(tap.rgb, 1.0) * tap.a;
	}
	s_frag_color = vec4(sum.rgb / sum.a, center.a);
}
#endif

#if defined(HEXTRUDE) || defined(VEXTRUDE)
void main() {
	vec4 center = texture(s_texture_0, s_texcoord_0);
	vec2 offset = axis() * blur_radius.x / float(TAPS);
	float amount = center.a;
	for (int i = -TAPS; i <= TAPS; i++)
		amount = max(amount, texture(s_texture_0, s_texcoord_0 + offset * float(i)).a);
	s_frag_color = vec4(center.rgb, amount);
}
#endif

#endif
