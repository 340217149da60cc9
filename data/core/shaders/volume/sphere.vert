/* The vertex stage of sphere volumes: the unit sphere's vertex stretched to the ellipsoid's
 * semi-axes ("s_volume_radius") and carried into camera space by the object's transform rows.
 * The sphere's flat faces lie up to 1% inside the unit sphere (its rings and columns are
 * pi / 16 apart), so the mesh is grown by 1% to cover the whole ellipsoid; the fragments whose
 * rays miss it are dropped (volume/sphere.frag).
 *
 * s_texcoord_0: the point in the object's axes; s_texcoord_1: camera-space position.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef VERTEX
		#define VERTEX
	#endif
	#include <core/shaders/hlsl/volume/sphere.vert>
#else

##version 150

uniform mat4 s_projection;
uniform vec4 s_transform[3];
uniform vec3 s_volume_radius;

const float SPHERE_COVER = 1.01;

in vec4 s_attribute_0;

out vec3 s_texcoord_0;
out vec3 s_texcoord_1;

void main() {
	vec4 local = vec4(s_attribute_0.xyz * s_volume_radius * SPHERE_COVER, 1.0);
	vec3 camera = vec3(dot(s_transform[0], local), dot(s_transform[1], local), dot(s_transform[2], local));
	gl_Position = s_projection * vec4(camera, 1.0);
	s_texcoord_0 = local.xyz;
	s_texcoord_1 = camera;
}

#endif
