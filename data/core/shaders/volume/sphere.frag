/* Sphere volumes: the fog of common/volume.glsl inside the ellipsoid. The view ray runs in the
 * object's axes from the camera ("s_volume_icamera_position") through the fragment's point; it
 * is inside while a x^2 + b y^2 + c z^2 + d <= 0 with (a, b, c, d) = "s_volume_intersection".
 *
 * s_texcoord_0: the point in the object's axes; s_texcoord_1: camera-space position.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/volume/sphere.frag>
#else

##version 150

#include <core/shaders/common/volume.glsl>

uniform vec4 s_volume_icamera_position;
uniform vec4 s_volume_intersection;

in vec3 s_texcoord_0;
in vec3 s_texcoord_1;

out vec4 s_frag_color;

void main() {
	vec3 origin = s_volume_icamera_position.xyz;
	vec3 direction = s_texcoord_0 - origin;
	vec3 axes = s_volume_intersection.xyz;
	float a = dot(axes, direction * direction);
	float b = dot(axes, origin * direction);
	float c = dot(axes, origin * origin) + s_volume_intersection.w;
	float discriminant = b * b - a * c;
	if (discriminant <= 0.0 || a <= 0.0)
		discard;
	float root = sqrt(discriminant);
	s_frag_color = volumeFog(s_texcoord_1, (-b - root) / a, (-b + root) / a);
}

#endif
