/* The vertex stage of grass in every pass it draws in. A blade stands on the ground at its
 * place in the cell whose centre is "s_grass_position": it rises along the ground's normal by
 * its height and spreads across its facing by its width, half to each side (a negative width
 * mirrors it). It is lit with the ground's normal, so that grass and ground shade alike.
 *
 * Attribute 0: the place relative to the cell centre, and the blade's size; attribute 1: the
 * ground normal with the width over the size, attribute 2: the facing with the height over the
 * size, each -1 to 1 packed into normalised bytes; attribute 3: the corner (0 or 1 along each
 * axis), the layer and the texture index as normalised bytes. "s_grass_texcoord" x and y are
 * the reciprocal layer and texture counts of the atlas, a layer's textures one above another;
 * "s_grass_lightmap" maps the place in the object's frame onto the lightmap, flips included.
 *
 * With ANIMATION each blade is a plant rooted at its place that sways in the wind
 * (common/animation.glsl), each corner by its height over the ground. A blade rooted inside a
 * spacer shrinks towards its root by what the spacer leaves of it (common/spacer.glsl), to
 * nothing at the spacer's centre.
 *
 * s_texcoord_0: xy atlas coordinates, zw lightmap coordinates; s_texcoord_1: camera-space
 * position; s_texcoord_2: camera-space normal.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef VERTEX
		#define VERTEX
	#endif
	#include <core/shaders/hlsl/grass/grass.vert>
#else

##version 150

#include <core/shaders/common/spacer.glsl>
#ifdef ANIMATION
	#include <core/shaders/common/animation.glsl>
#endif

uniform mat4 s_projection;
uniform float s_polygon_front;
uniform vec4 s_transform[3];

uniform vec3 s_grass_position;
uniform vec4 s_grass_texcoord;
uniform vec4 s_grass_lightmap;

in vec4 s_attribute_0;
in vec4 s_attribute_1;
in vec4 s_attribute_2;
in vec4 s_attribute_3;

out vec4 s_texcoord_0;
out vec3 s_texcoord_1;
out vec3 s_texcoord_2;

vec4 unpackSigned(vec4 value) {
	return value * 2.0 - 1.0;
}

void main() {
	vec4 ground = unpackSigned(s_attribute_1);
	vec4 facing = unpackSigned(s_attribute_2);
	vec3 side = cross(ground.xyz, facing.xyz);
	vec3 place = s_grass_position + s_attribute_0.xyz;
	mat4x3 transform = transpose(mat3x4(s_transform[0], s_transform[1], s_transform[2]));
	vec3 root = transform * vec4(place, 1.0);
	float size = s_attribute_0.w * spacerVisibility(root);
	float height = s_attribute_3.y * facing.w * size;
	vec3 corner = place + side * ((s_attribute_3.x - 0.5) * ground.w * size) + ground.xyz * height;
	vec3 camera = transform * vec4(corner, 1.0);
	#ifdef ANIMATION
		camera += animationOffset(root, height);
	#endif
	gl_Position = s_projection * vec4(camera, 1.0);
	vec2 cell = floor(s_attribute_3.zw * 255.0 + 0.5);
	vec2 atlas = (vec2(s_attribute_3.x, 1.0 - s_attribute_3.y) + cell) * s_grass_texcoord.xy;
	vec2 lightmap = place.xy * s_grass_lightmap.xy + s_grass_lightmap.zw;
	s_texcoord_0 = vec4(atlas, lightmap);
	s_texcoord_1 = camera;
	s_texcoord_2 = normalize(mat3(transform) * ground.xyz) * s_polygon_front;
}

#endif
