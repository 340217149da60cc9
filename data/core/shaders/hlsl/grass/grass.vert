/* The vertex stage of grass, for Direct3D, as grass/grass.vert: a blade standing at its place
 * in the cell whose centre is "s_grass_position", rising along the ground's normal by its height
 * and spreading across its facing by its width, shrunk by the spacers around its root
 * (common/spacer.hlsl), swaying with ANIMATION (common/animation.hlsl); the atlas and lightmap
 * coordinates; the ground's normal.
 */

#ifdef VERTEX

#include <core/shaders/hlsl/common/varyings.hlsl>
#include <core/shaders/hlsl/common/transform.hlsl>
#include <core/shaders/hlsl/common/spacer.hlsl>
#ifdef ANIMATION
	#include <core/shaders/hlsl/common/animation.hlsl>
#endif

float4x4 s_projection;
float s_polygon_front;
TRANSFORM_ROWS;

float3 s_grass_position;
float4 s_grass_texcoord;
float4 s_grass_lightmap;

struct GrassAttributes {
	float4 s_attribute_0 : POSITION0;
	float4 s_attribute_1 : TEXCOORD0;
	float4 s_attribute_2 : TEXCOORD1;
	float4 s_attribute_3 : TEXCOORD2;
};

SurfaceVaryings main(GrassAttributes input) {
	SurfaceVaryings output;
	float4 ground = input.s_attribute_1 * 2.0 - 1.0;
	float4 facing = input.s_attribute_2 * 2.0 - 1.0;
	float3 side = cross(ground.xyz, facing.xyz);
	float3 place = s_grass_position + input.s_attribute_0.xyz;
	float3x4 transform = float3x4(s_transform[0], s_transform[1], s_transform[2]);
	float3 root = mul(transform, float4(place, 1.0));
	float size = input.s_attribute_0.w * spacerVisibility(root);
	float height = input.s_attribute_3.y * facing.w * size;
	float3 corner = place + side * ((input.s_attribute_3.x - 0.5) * ground.w * size) + ground.xyz * height;
	float3 camera = mul(transform, float4(corner, 1.0));
	#ifdef ANIMATION
		camera += animationOffset(root, height);
	#endif
	output.position = mul(s_projection, float4(camera, 1.0));
	float2 cell = floor(input.s_attribute_3.zw * 255.0 + 0.5);
	float2 atlas = (float2(input.s_attribute_3.x, 1.0 - input.s_attribute_3.y) + cell) * s_grass_texcoord.xy;
	float2 lightmap = place.xy * s_grass_lightmap.xy + s_grass_lightmap.zw;
	output.s_texcoord_0 = float4(atlas, lightmap);
	output.s_texcoord_1 = camera;
	output.s_texcoord_2 = normalize(mul((float3x3)transform, ground.xyz)) * s_polygon_front;
	return output;
}

#endif
