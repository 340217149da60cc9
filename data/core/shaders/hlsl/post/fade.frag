/* The fade colour over the whole target, for Direct3D, as post/fade.frag. */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/screen.hlsl>

float4 color;

float4 main(ScreenVaryings input) : SV_TARGET {
	return color;
}

#endif
