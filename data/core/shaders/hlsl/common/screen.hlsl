/* What the screen triangle's vertex stage gives the post passes and the screen-wide lights:
 * TEXCOORD0 the texture coordinates, 0 to 1 over the visible part.
 */

struct ScreenVaryings {
	float4 position : SV_POSITION;
	float2 s_texcoord_0 : TEXCOORD0;
};
