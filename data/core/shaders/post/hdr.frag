/* High dynamic range: the image at half size, its bright parts and their streaks.
 *
 * The luminance textures hold the logarithm of the luminance, or with QUADRATIC its square;
 * luminance() takes a texel of them back to a luminance.
 *
 * SAMPLE: the screen, with GLOW the glow added (s_texture_0 screen colour, s_texture_1 glow).
 * BRIGHT: what exceeds "threshold" once exposed for the adapted luminance (s_texture_0 the
 * sample, s_texture_1 the adapted luminance).
 * NORMALIZE: the bloom over its own average luminance, by "bright_exposure" (s_texture_0 the
 * bloom, s_texture_1 its average).
 * CROSS: one shaft of the star, along "direction" (x, y per pixel, the length in pixels, and
 * the step), fading towards its end.
 * SHAFT: light streaked from the sun's place "texcoord" (x, y, and the length in z), each tap
 * weaker by "attenuation".
 * LENS: ghosts of the bright parts mirrored through the centre, "length" apart, faded outside
 * "radius"; with DISPERSION the channels spread by "dispersion".
 * CROSS, SHAFT and LENS keep what exceeds "threshold", tinted by "color" (s_texture_0).
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/post/hdr.frag>
#else

##version 150

uniform sampler2D s_texture_0;
uniform sampler2D s_texture_1;

uniform vec4 threshold;
uniform vec4 bright_exposure;
uniform vec4 color;
uniform vec4 direction;
uniform vec4 texcoord;
uniform vec4 attenuation;
uniform vec4 radius;
uniform vec4 dispersion;
uniform vec4 length;

in vec2 s_texcoord_0;

out vec4 s_frag_color;

#define TAPS 16

float luminance(vec4 texel) {
#ifdef QUADRATIC
	return sqrt(max(texel.x, 0.0));
#else
	return exp(texel.x);
#endif
}

vec4 bright(vec2 uv) {
	return max(texture(s_texture_0, uv) - threshold, vec4(0.0));
}

#ifdef SAMPLE
void main() {
	vec4 result = texture(s_texture_0, s_texcoord_0);
	#ifdef GLOW
	result += texture(s_texture_1, s_texcoord_0);
	#endif
	s_frag_color = result;
}
#endif

#ifdef BRIGHT
void main() {
	float adapted = max(luminance(texture(s_texture_1, vec2(0.5))), 1e-4);
	s_frag_color = max(texture(s_texture_0, s_texcoord_0) / adapted - threshold, vec4(0.0));
}
#endif

#ifdef NORMALIZE
void main() {
	float average = max(luminance(texture(s_texture_1, vec2(0.5))), 1e-4);
	s_frag_color = texture(s_texture_0, s_texcoord_0) * bright_exposure / average;
}
#endif

#ifdef CROSS
void main() {
	vec2 offset = direction.xy * direction.z / float(TAPS);
	vec4 sum = vec4(0.0);
	for (int i = 0; i < TAPS; i++)
		sum += bright(s_texcoord_0 + offset * float(i)) * (1.0 - float(i) / float(TAPS));
	s_frag_color = sum * color / float(TAPS);
}
#endif

#ifdef SHAFT
void main() {
	vec2 offset = (texcoord.xy - s_texcoord_0) * texcoord.z / float(TAPS);
	vec4 sum = vec4(0.0);
	float weight = 1.0;
	for (int i = 0; i < TAPS; i++) {
		sum += bright(s_texcoord_0 + offset * float(i)) * weight;
		weight *= attenuation.x;
	}
	s_frag_color = sum * color / float(TAPS);
}
#endif

#ifdef LENS
// The ghost at uv, faded with its distance from the centre.
vec4 ghost(vec2 uv) {
	vec2 centered = uv - 0.5;
	float fade = clamp(1.0 - sqrt(dot(centered, centered)) / max(radius.x, 1e-4), 0.0, 1.0);
	#ifdef DISPERSION
	vec2 spread = centered * 0.05;
	vec4 result = vec4(bright(uv + spread * dispersion.r).r, bright(uv + spread * dispersion.g).g,
		bright(uv + spread * dispersion.b).b, 1.0);
	#else
	vec4 result = bright(uv);
	#endif
	return result * fade;
}

void main() {
	vec2 mirrored = vec2(1.0) - s_texcoord_0;
	vec2 offset = (vec2(0.5) - mirrored) * length.x;
	vec4 sum = vec4(0.0);
	for (int i = 0; i < 4; i++)
		sum += ghost(mirrored + offset * float(i));
	s_frag_color = sum * color * 0.25;
}
#endif

#endif
