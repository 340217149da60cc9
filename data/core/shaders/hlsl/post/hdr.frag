/* High dynamic range, for Direct3D, as post/hdr.frag: the image at half size, its bright parts
 * and their streaks. The luminance textures hold the logarithm of the luminance, or with
 * QUADRATIC its square.
 *
 * SAMPLE: the screen, with GLOW the glow added (s_texture_0 screen colour, s_texture_1 glow).
 * BRIGHT: what exceeds "threshold" once exposed for the adapted luminance (s_texture_1).
 * NORMALIZE: the bloom over its own average luminance (s_texture_1), by "bright_exposure".
 * CROSS: one shaft of the star along "direction"; SHAFT: light streaked from "texcoord", each tap
 * weaker by "attenuation"; LENS: ghosts mirrored through the centre, "length" apart, faded
 * outside "radius", with DISPERSION the channels spread by "dispersion". These keep what exceeds
 * "threshold", tinted by "color" (s_texture_0).
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/screen.hlsl>
#include <core/shaders/hlsl/common/textures.hlsl>

TEXTURE_2D(0);
TEXTURE_2D(1);

float4 threshold;
float4 bright_exposure;
float4 color;
float4 direction;
float4 texcoord;
float4 attenuation;
float4 radius;
float4 dispersion;
float4 length;

#define TAPS 16

float luminance(float4 texel) {
#ifdef QUADRATIC
	return sqrt(max(texel.x, 0.0));
#else
	return exp(texel.x);
#endif
}

float4 bright(float2 uv) {
	return max(SAMPLE_2D(0, uv) - threshold, 0.0);
}

#ifdef SAMPLE
float4 main(ScreenVaryings input) : SV_TARGET {
	float4 result = SAMPLE_2D(0, input.s_texcoord_0);
	#ifdef GLOW
	result += SAMPLE_2D(1, input.s_texcoord_0);
	#endif
	return result;
}
#endif

#ifdef BRIGHT
float4 main(ScreenVaryings input) : SV_TARGET {
	float adapted = max(luminance(SAMPLE_2D(1, 0.5)), 1e-4);
	return max(SAMPLE_2D(0, input.s_texcoord_0) / adapted - threshold, 0.0);
}
#endif

#ifdef NORMALIZE
float4 main(ScreenVaryings input) : SV_TARGET {
	float average = max(luminance(SAMPLE_2D(1, 0.5)), 1e-4);
	return SAMPLE_2D(0, input.s_texcoord_0) * bright_exposure / average;
}
#endif

#ifdef CROSS
float4 main(ScreenVaryings input) : SV_TARGET {
	float2 offset = direction.xy * direction.z / float(TAPS);
	float4 sum = 0.0;
	for (int i = 0; i < TAPS; i++)
		sum += bright(input.s_texcoord_0 + offset * float(i)) * (1.0 - float(i) / float(TAPS));
	return sum * color / float(TAPS);
}
#endif

#ifdef SHAFT
float4 main(ScreenVaryings input) : SV_TARGET {
	float2 uv = input.s_texcoord_0;
	float2 offset = (texcoord.xy - uv) * texcoord.z / float(TAPS);
	float4 sum = 0.0;
	float weight = 1.0;
	for (int i = 0; i < TAPS; i++) {
		sum += bright(uv + offset * float(i)) * weight;
		weight *= attenuation.x;
	}
	return sum * color / float(TAPS);
}
#endif

#ifdef LENS
// The ghost at uv, faded with its distance from the centre.
float4 ghost(float2 uv) {
	float2 centered = uv - 0.5;
	float fade = saturate(1.0 - sqrt(dot(centered, centered)) / max(radius.x, 1e-4));
	#ifdef DISPERSION
	float2 spread = centered * 0.05;
	float4 result = float4(bright(uv + spread * dispersion.r).r, bright(uv + spread * dispersion.g).g,
		bright(uv + spread * dispersion.b).b, 1.0);
	#else
	float4 result = bright(uv);
	#endif
	return result * fade;
}

float4 main(ScreenVaryings input) : SV_TARGET {
	float2 mirrored = 1.0 - input.s_texcoord_0;
	float2 offset = (0.5 - mirrored) * length.x;
	float4 sum = 0.0;
	for (int i = 0; i < 4; i++)
		sum += ghost(mirrored + offset * float(i));
	return sum * color * 0.25;
}
#endif

#endif
