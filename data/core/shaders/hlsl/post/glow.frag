/* What glows, for Direct3D, as post/glow.frag: the screen where the deferred colour's alpha marks
 * it emissive, above "threshold".
 *
 * s_texture_0: screen colour; s_texture_1: depth; s_texture_2: deferred colour.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/screen.hlsl>
#include <core/shaders/hlsl/common/deferred.hlsl>

Texture2D s_texture_0 : register(t0);
SamplerState s_sampler_0 : register(s0);
DEFERRED_TEXTURE s_texture_2 : register(t2);
SamplerState s_sampler_2 : register(s2);

float4 threshold;

float4 main(ScreenVaryings input) : SV_TARGET {
	float2 uv = input.s_texcoord_0;
	float4 color = s_texture_0.Sample(s_sampler_0, uv) * deferredTexel(s_texture_2, s_sampler_2, uv).a;
	return max(color - threshold, 0.0);
}

#endif
