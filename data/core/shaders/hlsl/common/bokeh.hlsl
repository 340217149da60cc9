/* What the bokeh's stages hand on: a block's point with its light and the extent of its sprite
 * in clip space, then the sprite's corners, TEXCOORD0 the corner (-1 to 1 across the square)
 * and TEXCOORD1 the block's light, the same over the whole sprite.
 */

struct BokehPoint {
	float4 position : SV_POSITION;
	float4 s_bokeh_light : TEXCOORD0;
	float2 s_bokeh_extent : TEXCOORD1;
};

struct BokehCorner {
	float4 position : SV_POSITION;
	float2 s_texcoord_0 : TEXCOORD0;
	nointerpolation float4 s_bokeh_color : TEXCOORD1;
};
