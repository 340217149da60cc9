/* A separable blur of nine binomial taps along one axis, for Direct3D, as post/blur.frag: a pass
 * that also shrinks the image spreads its taps by the ratio of the input to the target.
 *
 * HORIZONTAL: along the rows. VERTICAL: along the columns.
 * s_texture_0: the input.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/screen.hlsl>
#include <core/shaders/hlsl/common/textures.hlsl>

TEXTURE_2D(0);

static const float WEIGHTS[5] = {70.0 / 256.0, 56.0 / 256.0, 28.0 / 256.0, 8.0 / 256.0, 1.0 / 256.0};

float4 main(ScreenVaryings input) : SV_TARGET {
	float2 uv = input.s_texcoord_0;
	uint width, height;
	s_texture_0.GetDimensions(width, height);
	float2 size = float2(width, height);
#ifdef HORIZONTAL
	float ratio = abs(ddx(uv.x)) * size.x;
	float2 offset = float2(max(ratio, 1.0) / size.x, 0.0);
#else
	float ratio = abs(ddy(uv.y)) * size.y;
	float2 offset = float2(0.0, max(ratio, 1.0) / size.y);
#endif
	float4 color = SAMPLE_2D(0, uv) * WEIGHTS[0];
	for (int i = 1; i < 5; i++) {
		color += SAMPLE_2D(0, uv + offset * float(i)) * WEIGHTS[i];
		color += SAMPLE_2D(0, uv - offset * float(i)) * WEIGHTS[i];
	}
	return color;
}

#endif
