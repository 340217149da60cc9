/* The vertex stage of particle systems in every pass they draw in. The system writes each
 * particle's quad corners in the simulator's frame, facing the camera already, so the stage
 * only carries them into camera space by "s_particles_transform"; a particle is lit as facing
 * the camera.
 *
 * Attribute 0: position; attribute 1: the texture coordinate as two normalised bytes, then the
 * age as a little-endian unsigned short split into two more (0 at birth, 1 at the end of life).
 *
 * s_texcoord_0: xy texture coordinates, z age, w the fade ("s_particles_fade", which the
 * surface programs apply to the alpha under FADE); s_texcoord_1: camera-space position;
 * s_texcoord_2: camera-space normal.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef VERTEX
		#define VERTEX
	#endif
	#include <core/shaders/hlsl/particles/particles.vert>
#else

##version 150

uniform mat4 s_projection;
uniform vec4 s_particles_transform[3];
uniform float s_particles_fade;

in vec4 s_attribute_0;
in vec4 s_attribute_1;

out vec4 s_texcoord_0;
out vec3 s_texcoord_1;
out vec3 s_texcoord_2;

void main() {
	mat4x3 transform = transpose(mat3x4(s_particles_transform[0], s_particles_transform[1], s_particles_transform[2]));
	vec3 camera = transform * vec4(s_attribute_0.xyz, 1.0);
	gl_Position = s_projection * vec4(camera, 1.0);
	float age = dot(s_attribute_1.zw, vec2(255.0, 65280.0)) / 65535.0;
	s_texcoord_0 = vec4(s_attribute_1.xy, age, s_particles_fade);
	s_texcoord_1 = camera;
	s_texcoord_2 = vec3(0.0, 0.0, 1.0);
}

#endif
