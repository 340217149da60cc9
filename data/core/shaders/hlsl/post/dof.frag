/* Depth of field at half size, for Direct3D, as post/dof.frag.
 *
 * SAMPLE: the colour with its blur amount from the depth and "blur_range" in alpha
 * (s_texture_0 colour, s_texture_1 depth).
 * HBLUR, VBLUR: a blur along rows or columns reaching "blur_radius" pixels where the amount is
 * 1, each tap counted by its own amount.
 * HEXTRUDE, VEXTRUDE: the largest amount within the radius, the colour kept.
 * s_texture_0: the input.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/screen.hlsl>
#include <core/shaders/hlsl/common/deferred.hlsl>

TEXTURE_2D(0);
DEFERRED_TEXTURE_2D(1);

float4 blur_range;
float4 blur_radius;

#define TAPS 8

#ifdef SAMPLE
float4 main(ScreenVaryings input) : SV_TARGET {
	float2 uv = input.s_texcoord_0;
	float depth = deferredDepth(TEXTURE_ARGUMENT(1), uv);
	float amount = saturate((blur_range.x - depth) * blur_range.y);
	return float4(SAMPLE_2D(0, uv).rgb, pow(amount, blur_range.z));
}
#endif

#if defined(HBLUR) || defined(VBLUR) || defined(HEXTRUDE) || defined(VEXTRUDE)
float2 axis() {
	uint width, height;
	s_texture_0.GetDimensions(width, height);
#if defined(HBLUR) || defined(HEXTRUDE)
	return float2(1.0 / float(width), 0.0);
#else
	return float2(0.0, 1.0 / float(height));
#endif
}
#endif

#if defined(HBLUR) || defined(VBLUR)
float4 main(ScreenVaryings input) : SV_TARGET {
	float2 uv = input.s_texcoord_0;
	float4 center = SAMPLE_2D(0, uv);
	float2 offset = axis() * blur_radius.x * center.a / float(TAPS);
	float4 sum = float4(center.rgb, 1.0);
	for (int i = -TAPS; i <= TAPS; i++) {
		float4 tap = SAMPLE_2D(0, uv + offset * float(i));
		sum += float4(tap.rgb, 1.0) * tap.a;
	}
	return float4(sum.rgb / sum.a, center.a);
}
#endif

#if defined(HEXTRUDE) || defined(VEXTRUDE)
float4 main(ScreenVaryings input) : SV_TARGET {
	float2 uv = input.s_texcoord_0;
	float4 center = SAMPLE_2D(0, uv);
	float2 offset = axis() * blur_radius.x / float(TAPS);
	float amount = center.a;
	for (int i = -TAPS; i <= TAPS; i++)
		amount = max(amount, SAMPLE_2D(0, uv + offset * float(i)).a);
	return float4(center.rgb, amount);
}
#endif

#endif
