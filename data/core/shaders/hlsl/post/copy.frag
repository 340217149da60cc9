/* The input as it is, for Direct3D, as post/copy.frag.
 *
 * s_texture_0: the input.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/screen.hlsl>

Texture2D s_texture_0 : register(t0);
SamplerState s_sampler_0 : register(s0);

float4 main(ScreenVaryings input) : SV_TARGET {
	return s_texture_0.Sample(s_sampler_0, input.s_texcoord_0);
}

#endif
