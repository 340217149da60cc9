/* The deferred surfaces lit, for Direct3D, as post/deferred.frag: the colour by the ambient
 * light and its buffer, with what the lights added.
 *
 * s_texture_0: colour; s_texture_1: normal; s_texture_2: ambient; s_texture_3: light.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/screen.hlsl>
#include <core/shaders/hlsl/common/deferred.hlsl>

DEFERRED_TEXTURE s_texture_0 : register(t0);
SamplerState s_sampler_0 : register(s0);
Texture2D s_texture_2 : register(t2);
SamplerState s_sampler_2 : register(s2);
Texture2D s_texture_3 : register(t3);
SamplerState s_sampler_3 : register(s3);

float4 s_ambient_color;

float4 main(ScreenVaryings input) : SV_TARGET {
	float2 uv = input.s_texcoord_0;
	float4 color = deferredTexel(s_texture_0, s_sampler_0, uv);
	float ambient = s_texture_2.Sample(s_sampler_2, uv).r;
	float3 light = deferredLightDecode(s_texture_3.Sample(s_sampler_3, uv), color.rgb, float2(2.0, 4.0));
	return float4(color.rgb * s_ambient_color.rgb * ambient + light, color.a);
}

#endif
