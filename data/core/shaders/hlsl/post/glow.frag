/* What glows, for Direct3D, as post/glow.frag: the screen where the deferred colour's alpha marks
 * it emissive, above "threshold".
 *
 * s_texture_0: screen colour; s_texture_1: depth; s_texture_2: deferred colour.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/screen.hlsl>
#include <core/shaders/hlsl/common/deferred.hlsl>

TEXTURE_2D(0);
DEFERRED_TEXTURE_2D(2);

float4 threshold;

float4 main(ScreenVaryings input) : SV_TARGET {
	float2 uv = input.s_texcoord_0;
	float4 color = SAMPLE_2D(0, uv) * deferredTexel(TEXTURE_ARGUMENT(2), uv).a;
	return max(color - threshold, 0.0);
}

#endif
