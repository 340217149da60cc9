/* The three blurred sizes of glow or bloom added, each by its exposure, for Direct3D, as
 * post/bloom.frag.
 *
 * s_texture_0: small; s_texture_1: medium; s_texture_2: large.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/screen.hlsl>
#include <core/shaders/hlsl/common/textures.hlsl>

TEXTURE_2D(0);
TEXTURE_2D(1);
TEXTURE_2D(2);

float4 small_exposure;
float4 medium_exposure;
float4 large_exposure;

float4 main(ScreenVaryings input) : SV_TARGET {
	float2 uv = input.s_texcoord_0;
	return SAMPLE_2D(0, uv) * small_exposure +
		SAMPLE_2D(1, uv) * medium_exposure +
		SAMPLE_2D(2, uv) * large_exposure;
}

#endif
