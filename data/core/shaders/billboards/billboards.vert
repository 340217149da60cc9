/* The vertex stage of billboard sets in every pass they draw in. Each corner carries its
 * billboard's centre in the object's frame; the stage carries the centre into camera space and
 * spreads the corner from it across the screen's axes, by the billboard's width and height,
 * turned by its angle about the view direction, so every billboard faces the camera and is lit
 * as facing it.
 *
 * Attribute 0: centre; attribute 1: width, height and angle in radians; attribute 2: the corner
 * (0 or 1 along each axis) and the texture coordinate, as normalised bytes.
 *
 * s_texcoord_0: texture coordinates; s_texcoord_1: camera-space position; s_texcoord_2:
 * camera-space normal.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef VERTEX
		#define VERTEX
	#endif
	#include <core/shaders/hlsl/billboards/billboards.vert>
#else

##version 150

uniform mat4 s_projection;
uniform vec4 s_transform[3];

in vec4 s_attribute_0;
in vec4 s_attribute_1;
in vec4 s_attribute_2;

out vec4 s_texcoord_0;
out vec3 s_texcoord_1;
out vec3 s_texcoord_2;

void main() {
	mat4x3 transform = transpose(mat3x4(s_transform[0], s_transform[1], s_transform[2]));
	vec2 spread = (s_attribute_2.xy - 0.5) * s_attribute_1.xy;
	float s = sin(s_attribute_1.z);
	float c = cos(s_attribute_1.z);
	vec3 camera = transform * vec4(s_attribute_0.xyz, 1.0);
	camera.xy += vec2(spread.x * c - spread.y * s, spread.x * s + spread.y * c);
	gl_Position = s_projection * vec4(camera, 1.0);
	s_texcoord_0 = vec4(s_attribute_2.zw, 0.0, 0.0);
	s_texcoord_1 = camera;
	s_texcoord_2 = vec3(0.0, 0.0, 1.0);
}

#endif
