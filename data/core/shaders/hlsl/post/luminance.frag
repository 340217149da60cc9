/* The average luminance of an image, for Direct3D, as post/luminance.frag.
 *
 * AVERAGE: the luminance of the input at the target's pixel, kept as its logarithm, or with
 * QUADRATIC as its square. SCALE: the mean of the 4 x 4 input texels under each target pixel.
 * s_texture_0: the input.
 * ADAPT: the eye's luminance moved from the last frame's (s_texture_1) towards this frame's
 * average (s_texture_0) by "interpolation", at "exposure", kept between "min_luminance" and
 * "max_luminance".
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/screen.hlsl>
#include <core/shaders/hlsl/common/textures.hlsl>

TEXTURE_2D(0);
TEXTURE_2D(1);

float4 exposure;
float4 interpolation;
float4 min_luminance;
float4 max_luminance;

#ifdef AVERAGE

// Keeps the logarithm of black finite.
static const float DARKEST = 1e-4;

float4 main(ScreenVaryings input) : SV_TARGET {
	float3 color = SAMPLE_2D(0, input.s_texcoord_0).rgb;
	float luminance = max(dot(color, float3(0.2125, 0.7154, 0.0721)), 0.0);
#ifdef QUADRATIC
	return luminance * luminance;
#else
	return log(luminance + DARKEST);
#endif
}

#endif

#ifdef SCALE

float4 main(ScreenVaryings input) : SV_TARGET {
	uint width, height;
	s_texture_0.GetDimensions(width, height);
	float2 texel = 1.0 / float2(width, height);
	float4 sum = 0.0;
	for (int y = 0; y < 4; y++) {
		for (int x = 0; x < 4; x++)
			sum += SAMPLE_2D(0, input.s_texcoord_0 + (float2(x, y) - 1.5) * texel);
	}
	return sum / 16.0;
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

float4 main(ScreenVaryings input) : SV_TARGET {
#ifdef QUADRATIC
	float average = SAMPLE_2D(0, 0.5).x / max(exposure.x * exposure.x, 1e-8);
#else
	float average = SAMPLE_2D(0, 0.5).x - log(max(exposure.x, 1e-4));
#endif
	float last = SAMPLE_2D(1, 0.5).x;
	float adapted = lerp(last, average, saturate(interpolation.x));
	return clamp(adapted, kept(min_luminance.x), kept(max(max_luminance.x, min_luminance.x)));
}

#endif

#endif
