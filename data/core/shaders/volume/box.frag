/* Box volumes: the fog of common/volume.glsl inside the box. The view ray enters and leaves the
 * box where it crosses the faces of its texture space ("s_volume_texcoord" carries camera space
 * to the box's coordinates, 0 to 1 across it), which holds the eye, too, when the camera is
 * inside.
 *
 * s_texcoord_0: camera-space position.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/volume/box.frag>
#else

##version 150

#include <core/shaders/common/volume.glsl>

uniform mat4 s_volume_texcoord;

in vec3 s_texcoord_0;

out vec4 s_frag_color;

void main() {
	vec3 origin = s_volume_texcoord[3].xyz;
	vec3 direction = mat3(s_volume_texcoord) * s_texcoord_0;
	// A zero component gives infinities of the right signs: the slab holds the whole ray or none.
	vec3 inverse = 1.0 / direction;
	vec3 first = (vec3(0.0) - origin) * inverse;
	vec3 second = (vec3(1.0) - origin) * inverse;
	vec3 near = min(first, second);
	vec3 far = max(first, second);
	float enter = max(max(near.x, near.y), near.z);
	float leave = min(min(far.x, far.y), far.z);
	s_frag_color = volumeFog(s_texcoord_0, enter, leave);
}

#endif
