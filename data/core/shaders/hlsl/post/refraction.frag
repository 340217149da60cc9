/* The screen bent by the refraction buffer, for Direct3D, as post/refraction.frag; with
 * DISPERSION the channels bend by "dispersion" each, apart.
 *
 * s_texture_0: screen colour; s_texture_1: refraction, a deferred buffer.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/screen.hlsl>
#include <core/shaders/hlsl/common/deferred.hlsl>

TEXTURE_2D(0);
DEFERRED_TEXTURE_2D(1);

float4 dispersion;

float4 main(ScreenVaryings input) : SV_TARGET {
	float2 uv = input.s_texcoord_0;
	float4 refraction = deferredTexel(TEXTURE_ARGUMENT(1), uv);
	float2 offset = (refraction.xy - 0.5) * refraction.w;
#ifdef DISPERSION
	float4 color;
	color.r = SAMPLE_2D(0, uv + offset * dispersion.r).r;
	color.g = SAMPLE_2D(0, uv + offset * dispersion.g).g;
	color.b = SAMPLE_2D(0, uv + offset * dispersion.b).b;
	color.a = 1.0;
	return color;
#else
	return SAMPLE_2D(0, uv + offset);
#endif
}

#endif
