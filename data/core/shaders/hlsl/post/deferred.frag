/* The deferred surfaces lit, for Direct3D, as post/deferred.frag: the colour by the ambient
 * light and its buffer, with what the lights added.
 *
 * s_texture_0: colour; s_texture_1: normal; s_texture_2: ambient; s_texture_3: light.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/screen.hlsl>
#include <core/shaders/hlsl/common/deferred.hlsl>

DEFERRED_TEXTURE_2D(0);
TEXTURE_2D(2);
TEXTURE_2D(3);

float4 s_ambient_color;

float4 main(ScreenVaryings input) : SV_TARGET {
	float2 uv = input.s_texcoord_0;
	float4 color = deferredTexel(TEXTURE_ARGUMENT(0), uv);
	float ambient = SAMPLE_2D(2, uv).r;
	float3 light = deferredLightDecode(SAMPLE_2D(3, uv), color.rgb, float2(2.0, 4.0));
	return float4(color.rgb * s_ambient_color.rgb * ambient + light, color.a);
}

#endif
