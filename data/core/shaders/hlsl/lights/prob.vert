/* A screen tile of the light probes, for Direct3D, as lights/prob.vert: its corners come in
 * normalised device coordinates, the same coordinates (0 to 1) as texture coordinates, so the
 * buffers are read where the tile lies. The tile is taken through "s_projection" as the screen
 * triangle is (screen.vert): mirrored where the deferred buffers count rows from the top, so
 * that a tile reads the rows it covers.
 *
 * The inputs are the fixed-function layer's vertex: POSITION the corner, TEXCOORD0 the same.
 */

#ifdef VERTEX

#include <core/shaders/hlsl/common/screen.hlsl>

float4x4 s_projection;

ScreenVaryings main(float3 s_attribute_0 : POSITION, float4 s_attribute_1 : TEXCOORD0) {
	ScreenVaryings output;
	output.position = mul(s_projection, float4(s_attribute_0.xy, 0.0, 1.0));
	output.s_texcoord_0 = s_attribute_1.xy * 0.5 + 0.5;
	return output;
}

#endif
