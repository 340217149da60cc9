/* The screen bent by the refraction buffer, for Direct3D, as post/refraction.frag; with
 * DISPERSION the channels bend by "dispersion" each, apart.
 *
 * s_texture_0: screen colour; s_texture_1: refraction, a deferred buffer.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/screen.hlsl>
#include <core/shaders/hlsl/common/deferred.hlsl>

Texture2D s_texture_0 : register(t0);
SamplerState s_sampler_0 : register(s0);
DEFERRED_TEXTURE s_texture_1 : register(t1);
SamplerState s_sampler_1 : register(s1);

float4 dispersion;

float4 main(ScreenVaryings input) : SV_TARGET {
	float2 uv = input.s_texcoord_0;
	float4 refraction = deferredTexel(s_texture_1, s_sampler_1, uv);
	float2 offset = (refraction.xy - 0.5) * refraction.w;
#ifdef DISPERSION
	float4 color;
	color.r = s_texture_0.Sample(s_sampler_0, uv + offset * dispersion.r).r;
	color.g = s_texture_0.Sample(s_sampler_0, uv + offset * dispersion.g).g;
	color.b = s_texture_0.Sample(s_sampler_0, uv + offset * dispersion.b).b;
	color.a = 1.0;
	return color;
#else
	return s_texture_0.Sample(s_sampler_0, uv + offset);
#endif
}

#endif
