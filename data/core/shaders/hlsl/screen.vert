/* The full-screen triangle of every post pass and screen-wide light, for Direct3D, as
 * screen.vert: its positions are already in clip space and its texture coordinates run from 0
 * to 1 over the visible part, growing upwards as the triangle's y does.
 *
 * Row order: Direct3D counts the rows of a target and of a texture from the top, so a triangle
 * drawn as it comes would read its input upside down. The engine mirrors the pass's projection
 * where its input counts rows from the top (and turns the winding with it), as it does for the
 * fixed-function layer, whose vertex program takes the screen triangle through its transform.
 * This stage does the same with "s_projection": mirrored, the target's top row reads the input's
 * first (top) row, so a pass keeps every row where it was and its texture coordinates count
 * from the top, as the projection, direction and motion parameters of the post passes expect;
 * unmirrored (the identity) the triangle draws as in OpenGL.
 *
 * The inputs are those of the fixed-function layer's vertex, whose layout the screen triangle is
 * drawn with: POSITION the position, TEXCOORD0 the texture coordinates.
 */

#ifdef VERTEX

#include <core/shaders/hlsl/common/screen.hlsl>

float4x4 s_projection;

ScreenVaryings main(float3 s_attribute_0 : POSITION, float4 s_attribute_1 : TEXCOORD0) {
	ScreenVaryings output;
	output.position = mul(s_projection, float4(s_attribute_0.xy, 0.0, 1.0));
	output.s_texcoord_0 = s_attribute_1.xy;
	return output;
}

#endif
