/* The input as it is, for Direct3D, as post/copy.frag.
 *
 * s_texture_0: the input.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/screen.hlsl>
#include <core/shaders/hlsl/common/textures.hlsl>

TEXTURE_2D(0);

float4 main(ScreenVaryings input) : SV_TARGET {
	return SAMPLE_2D(0, input.s_texcoord_0);
}

#endif
