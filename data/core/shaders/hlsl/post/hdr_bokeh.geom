/* Bokeh, the geometry stage, for Direct3D, as post/hdr_bokeh.geom: each block that carries light
 * becomes a square around its place, the disc inside it left to the fragment stage; blocks
 * without light make nothing.
 */

#ifdef GEOMETRY

#include <core/shaders/hlsl/common/bokeh.hlsl>

[maxvertexcount(4)]
void main(point BokehPoint input[1], inout TriangleStream<BokehCorner> stream) {
	float4 light = input[0].s_bokeh_light;
	float2 extent = input[0].s_bokeh_extent;
	if (max(max(light.r, light.g), light.b) <= 0.0)
		return;
	for (int i = 0; i < 4; i++) {
		BokehCorner output;
		float2 corner = float2(float(i & 1), float(i >> 1)) * 2.0 - 1.0;
		output.position = float4(input[0].position.xy + corner * extent, 0.0, 1.0);
		output.s_texcoord_0 = corner;
		output.s_bokeh_color = light;
		stream.Append(output);
	}
	stream.RestartStrip();
}

#endif
