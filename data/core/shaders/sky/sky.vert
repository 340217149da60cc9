/* The vertex stage of the sky's sphere of directions: each vertex is a unit direction in the
 * sky's frame, carried into camera space by the sky's x and y axes there ("s_sky_tangent" and
 * "s_sky_binormal"; z is their cross product) and drawn just inside the far end of the depth
 * range, so that everything the scene holds stands in front of it. The sky's material draws in
 * the transparent batch (after the deferred composite, which would paint over it), writing
 * no depth.
 *
 * Attribute 0: the direction. s_texcoord_0: the direction in the sky's frame.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef VERTEX
		#define VERTEX
	#endif
	#include <core/shaders/hlsl/sky/sky.vert>
#else

##version 150

uniform mat4 s_projection;
uniform vec3 s_sky_tangent;
uniform vec3 s_sky_binormal;

in vec4 s_attribute_0;

out vec3 s_texcoord_0;

void main() {
	vec3 direction = s_attribute_0.xyz;
	vec3 up = cross(s_sky_tangent, s_sky_binormal);
	vec3 camera = s_sky_tangent * direction.x + s_sky_binormal * direction.y + up * direction.z;
	vec4 position = s_projection * vec4(camera, 0.0);
	gl_Position = vec4(position.xy, position.w * 0.99999, position.w);
	s_texcoord_0 = direction;
}

#endif
