/* The vertex stage of decal pieces in every pass, for the mesh fragment programs built with
 * DECAL. A piece's vertices lie in its object's space and go to the camera by the object's
 * transform rows; pieces are never drawn instanced. Normals go by the inverse transpose of those
 * rows, so that a scaled object keeps them at right angles to its surfaces.
 *
 * Attributes: 0 position; 1 the projected coordinates s, t, fade, q; 2 normal with the piece's
 * alpha in w (1, falling to 0 as it dies); 3 tangent with its handedness in w.
 *
 * s_texcoord_0: s, t, the fade times the piece's alpha, q (the fragment stage divides s and t by
 * q, as a projection's coordinates do not interpolate linearly in screen space); s_texcoord_1:
 * camera-space position; s_texcoord_2: camera-space normal; with ANISOTROPY s_texcoord_3:
 * camera-space tangent with its handedness in w, turned by a mirroring transform.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef VERTEX
		#define VERTEX
	#endif
	#include <core/shaders/hlsl/decal/decal.vert>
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

#ifdef ANISOTROPY
	in vec4 s_attribute_3;
	out vec4 s_texcoord_3;
#endif

void main() {
	mat4x3 transform = transpose(mat3x4(s_transform[0], s_transform[1], s_transform[2]));
	vec3 camera = transform * vec4(s_attribute_0.xyz, 1.0);
	gl_Position = s_projection * vec4(camera, 1.0);
	s_texcoord_0 = vec4(s_attribute_1.xy, s_attribute_1.z * s_attribute_2.w, s_attribute_1.w);
	s_texcoord_1 = camera;
	// The cofactors of the 3 x 3 part, with the determinant's sign, as the length is normalised
	// away.
	vec3 n = s_attribute_2.xyz;
	vec3 normal = cross(transform[1], transform[2]) * n.x + cross(transform[2], transform[0]) * n.y +
		cross(transform[0], transform[1]) * n.z;
	float mirror = sign(dot(transform[0], cross(transform[1], transform[2])));
	s_texcoord_2 = normalize(normal) * mirror;
	#ifdef ANISOTROPY
		s_texcoord_3 = vec4(normalize(mat3(transform) * s_attribute_3.xyz), s_attribute_3.w * mirror);
	#endif
}

#endif
