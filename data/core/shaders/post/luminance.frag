/* The average luminance of an image, measured in two steps.
 *
 * AVERAGE: the luminance of the input (Rec. 709 weights) at the target's pixel, kept as its
 * logarithm, or with QUADRATIC as its square, so that averaging the values weighs dark and
 * bright parts the way the exposure reads them back.
 * SCALE: the mean of the 4 x 4 input texels under each target pixel; repeated down to one
 * pixel, it is the average of the whole image.
 * s_texture_0: the input.
 * ADAPT: the eye's luminance moved from the last frame's (s_texture_1) towards this frame's
 * average (s_texture_0) by "interpolation", the average taken at "exposure" and the result
 * kept between "min_luminance" and "max_luminance"; both in the values AVERAGE keeps.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/post/luminance.frag>
#else

##version 150

uniform sampler2D s_texture_0;
uniform sampler2D s_texture_1;

uniform vec4 exposure;
uniform vec4 interpolation;
uniform vec4 min_luminance;
uniform vec4 max_luminance;

in vec2 s_texcoord_0;

out vec4 s_frag_color;

#ifdef AVERAGE

// Keeps the logarithm of black finite.
const float DARKEST = 1e-4;

void main() {
	vec3 color = texture(s_texture_0, s_texcoord_0).rgb;
	float luminance = max(dot(color, vec3(0.2125, 0.7154, 0.0721)), 0.0);
#ifdef QUADRATIC
	s_frag_color = vec4(luminance * luminance);
#else
	s_frag_color = vec4(log(luminance + DARKEST));
#endif
}

#endif

#ifdef SCALE

void main() {
	vec2 texel = 1.0 / vec2(textureSize(s_texture_0, 0));
	vec4 sum = vec4(0.0);
	for (int y = 0; y < 4; y++) {
		for (int x = 0; x < 4; x++)
			sum += texture(s_texture_0, s_texcoord_0 + (vec2(x, y) - 1.5) * texel);
	}
	s_frag_color = sum / 16.0;
}

#endif

#ifdef ADAPT

// A luminance as AVERAGE keeps it.
float kept(float luminance) {
#ifdef QUADRATIC
	return luminance * luminance;
#else
	return log(max(luminance, 1e-4));
#endif
}

void main() {
#ifdef QUADRATIC
	float average = texture(s_texture_0, vec2(0.5)).x / max(exposure.x * exposure.x, 1e-8);
#else
	float average = texture(s_texture_0, vec2(0.5)).x - log(max(exposure.x, 1e-4));
#endif
	float last = texture(s_texture_1, vec2(0.5)).x;
	float adapted = mix(last, average, clamp(interpolation.x, 0.0, 1.0));
	s_frag_color = vec4(clamp(adapted, kept(min_luminance.x), kept(max(max_luminance.x, min_luminance.x))));
}

#endif

#endif
