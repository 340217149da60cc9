/* Bokeh, the vertex stage: one point for each 2 x 2 block of the bright image, numbered along
 * its row by the vertex and down the rows by the instance, so the draw needs no vertex data.
 * The block's light above "threshold", tinted by "color", goes to the geometry stage with the
 * extent of its sprite in clip space.
 *
 * The depth holds the linear depth over the far clip distance. "far_blur_range" and
 * "near_blur_range" each hold the depth where the blur starts, the inverse of its range, its
 * power and the sprite's size at full blur; the near range blurs what lies in front of its
 * start, the far one what lies beyond. A size of 1 is a radius of MAX_RADIUS of the height.
 * s_texture_0: the bright image; s_texture_1: depth.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef VERTEX
		#define VERTEX
	#endif
	#include <core/shaders/hlsl/post/hdr_bokeh.vert>
#else

##version 150

#include <core/shaders/common/deferred.glsl>

uniform sampler2D s_texture_0;
uniform DEFERRED_SAMPLER s_texture_1;

uniform vec4 color;
uniform vec4 threshold;
uniform vec4 far_blur_range;
uniform vec4 near_blur_range;

out vec4 s_bokeh_light;
out vec2 s_bokeh_extent;

#define MAX_RADIUS 0.125
#define PI 3.14159265

float blur(float distance, vec4 range) {
	return pow(clamp(distance * range.y, 0.0, 1.0), range.z) * range.w;
}

void main() {
	ivec2 size = textureSize(s_texture_0, 0);
	ivec2 block = ivec2(gl_VertexID, gl_InstanceID) * 2;
	ivec2 last = size - 1;
	vec4 sum = texelFetch(s_texture_0, min(block, last), 0) +
		texelFetch(s_texture_0, min(block + ivec2(1, 0), last), 0) +
		texelFetch(s_texture_0, min(block + ivec2(0, 1), last), 0) +
		texelFetch(s_texture_0, min(block + ivec2(1, 1), last), 0);
	vec2 texcoord = (vec2(block) + 1.0) / vec2(size);
	float depth = deferredDepth(s_texture_1, texcoord);
	float amount = max(blur(depth - far_blur_range.x, far_blur_range),
		blur(near_blur_range.x - depth, near_blur_range));
	// The radius in pixels of the target, which has the bright image's size.
	float radius = amount * MAX_RADIUS * float(size.y);
	// The block's light spread over the disc, so that the sprite adds as much as the block holds.
	vec4 light = max(sum * 0.25 - threshold, vec4(0.0)) * color;
	// Blocks in focus, whose sprite would not reach beyond a pixel, carry none.
	s_bokeh_light = vec4(light.rgb * 4.0 / (PI * max(radius * radius, 1.0)), 0.0) *
		step(1.0, radius);
	s_bokeh_extent = vec2(radius) * 2.0 / vec2(size);
	gl_Position = vec4(texcoord * 2.0 - 1.0, 0.0, 1.0);
}

#endif
