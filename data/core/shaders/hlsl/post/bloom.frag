/* The three blurred sizes of glow or bloom added, each by its exposure, for Direct3D, as
 * post/bloom.frag.
 *
 * s_texture_0: small; s_texture_1: medium; s_texture_2: large.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/screen.hlsl>

Texture2D s_texture_0 : register(t0);
SamplerState s_sampler_0 : register(s0);
Texture2D s_texture_1 : register(t1);
SamplerState s_sampler_1 : register(s1);
Texture2D s_texture_2 : register(t2);
SamplerState s_sampler_2 : register(s2);

float4 small_exposure;
float4 medium_exposure;
float4 large_exposure;

float4 main(ScreenVaryings input) : SV_TARGET {
	float2 uv = input.s_texcoord_0;
	return s_texture_0.Sample(s_sampler_0, uv) * small_exposure +
		s_texture_1.Sample(s_sampler_1, uv) * medium_exposure +
		s_texture_2.Sample(s_sampler_2, uv) * large_exposure;
}

#endif
