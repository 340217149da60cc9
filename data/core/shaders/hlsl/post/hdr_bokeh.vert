/* Bokeh, the vertex stage, for Direct3D, as post/hdr_bokeh.vert: one point for each 2 x 2 block
 * of the bright image, numbered along its row by the vertex and down the rows by the instance,
 * so the draw needs no vertex data. The block's light above "threshold", tinted by "color",
 * goes to the geometry stage with the extent of its sprite in clip space; "far_blur_range" and
 * "near_blur_range" as there.
 *
 * Row order: Direct3D counts the rows of the image and of the target from the top, and clip
 * space's y grows upwards, so the point's place is mirrored: the sprite lands on the row its
 * block was read from.
 *
 * s_texture_0: the bright image; s_texture_1: depth.
 */

#ifdef VERTEX

#include <core/shaders/hlsl/common/deferred.hlsl>
#include <core/shaders/hlsl/common/bokeh.hlsl>

Texture2D s_texture_0 : register(t0);
DEFERRED_TEXTURE_2D(1);

float4 color;
float4 threshold;
float4 far_blur_range;
float4 near_blur_range;

#define MAX_RADIUS 0.125
#define PI 3.14159265

float blur(float distance, float4 range) {
	return pow(saturate(distance * range.y), range.z) * range.w;
}

BokehPoint main(uint vertex : SV_VertexID, uint instance : SV_InstanceID) {
	BokehPoint output;
	uint width, height;
	s_texture_0.GetDimensions(width, height);
	int2 size = int2(width, height);
	int2 block = int2(vertex, instance) * 2;
	int2 last = size - 1;
	float4 sum = s_texture_0.Load(int3(min(block, last), 0)) +
		s_texture_0.Load(int3(min(block + int2(1, 0), last), 0)) +
		s_texture_0.Load(int3(min(block + int2(0, 1), last), 0)) +
		s_texture_0.Load(int3(min(block + int2(1, 1), last), 0));
	float2 texcoord = (float2(block) + 1.0) / float2(size);
	float depth = deferredDepth(TEXTURE_ARGUMENT(1), texcoord);
	float amount = max(blur(depth - far_blur_range.x, far_blur_range),
		blur(near_blur_range.x - depth, near_blur_range));
	// The radius in pixels of the target, which has the bright image's size.
	float radius = amount * MAX_RADIUS * float(size.y);
	// The block's light spread over the disc, so that the sprite adds as much as the block holds.
	float4 light = max(sum * 0.25 - threshold, 0.0) * color;
	// Blocks in focus, whose sprite would not reach beyond a pixel, carry none.
	output.s_bokeh_light = float4(light.rgb * 4.0 / (PI * max(radius * radius, 1.0)), 0.0) *
		step(1.0, radius);
	output.s_bokeh_extent = radius * 2.0 / float2(size);
	float2 place = texcoord * 2.0 - 1.0;
	output.position = float4(place.x, -place.y, 0.0, 1.0);
	return output;
}

#endif
