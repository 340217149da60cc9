/* Bokeh, the fragment stage, for Direct3D, as post/hdr_bokeh.frag: the sprite's disc in the
 * block's light; the square's corners outside it are dropped.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/bokeh.hlsl>

float4 main(BokehCorner input) : SV_TARGET {
	if (dot(input.s_texcoord_0, input.s_texcoord_0) > 1.0)
		discard;
	return input.s_bokeh_color;
}

#endif
