/* The vertex stage of billboards, for Direct3D, as billboards/billboards.vert: the centre into
 * camera space by the object's transform rows, the corner spread across the screen's axes by
 * the billboard's size and turned by its angle; a normal facing the camera.
 */

#ifdef VERTEX

#include <core/shaders/hlsl/common/varyings.hlsl>
#include <core/shaders/hlsl/common/transform.hlsl>

float4x4 s_projection;
TRANSFORM_ROWS;

struct BillboardAttributes {
	float4 s_attribute_0 : POSITION0;
	float4 s_attribute_1 : TEXCOORD0;
	float4 s_attribute_2 : TEXCOORD1;
};

SurfaceVaryings main(BillboardAttributes input) {
	SurfaceVaryings output;
	float3x4 transform = float3x4(s_transform[0], s_transform[1], s_transform[2]);
	float2 spread = (input.s_attribute_2.xy - 0.5) * input.s_attribute_1.xy;
	float s = sin(input.s_attribute_1.z);
	float c = cos(input.s_attribute_1.z);
	float3 camera = mul(transform, float4(input.s_attribute_0.xyz, 1.0));
	camera.xy += float2(spread.x * c - spread.y * s, spread.x * s + spread.y * c);
	output.position = mul(s_projection, float4(camera, 1.0));
	output.s_texcoord_0 = float4(input.s_attribute_2.zw, 0.0, 0.0);
	output.s_texcoord_1 = camera;
	output.s_texcoord_2 = float3(0.0, 0.0, 1.0);
	return output;
}

#endif
