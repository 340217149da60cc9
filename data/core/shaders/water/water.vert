/* The vertex stage of the water plane's two surfaces.
 *
 * The surface is a projected grid: attribute 0 holds a grid point (u, v), and
 * "s_water_projection" carries (u, v, 0) and (u, v, 1) from the projector's range into camera
 * space; the vertex is where the line through those two points meets the water plane
 * ("s_water_plane", camera space). With WAVES the vertex rises along the water's z axis by the
 * waves' height at its point in the water's own axes, which the object's transform rows
 * ("s_transform") give, so that the waves stand where the object's height query finds them;
 * the normal leans with their slopes ("s_water_tangent", "s_water_binormal", "s_water_normal":
 * the water's axes in camera space).
 *
 * With VOLUME the vertices are the polygons that bound the camera's view below the water,
 * already in camera space (attribute 0: x, y, z, 1), and the normal is the water's.
 *
 * s_texcoord_0: the point in the water's own axes (x, y; z 0); s_texcoord_1: camera-space
 * position; s_texcoord_2: camera-space normal.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef VERTEX
		#define VERTEX
	#endif
	#include <core/shaders/hlsl/water/water.vert>
#else

##version 150

#ifdef WAVES
	#include <core/shaders/common/waves.glsl>
#endif

uniform mat4 s_projection;
uniform vec3 s_water_normal;
uniform vec3 s_water_tangent;
uniform vec3 s_water_binormal;
uniform vec4 s_water_plane;
uniform vec4 s_transform[3];

#ifndef VOLUME
	uniform mat4 s_water_projection;
#endif

in vec4 s_attribute_0;

out vec4 s_texcoord_0;
out vec3 s_texcoord_1;
out vec3 s_texcoord_2;

// The camera-space point in the water's own axes (the transform's columns may be scaled).
vec3 waterLocal(vec3 position) {
	mat4x3 transform = transpose(mat3x4(s_transform[0], s_transform[1], s_transform[2]));
	vec3 offset = position - transform[3];
	return vec3(dot(offset, transform[0]) / dot(transform[0], transform[0]),
		dot(offset, transform[1]) / dot(transform[1], transform[1]),
		dot(offset, transform[2]) / dot(transform[2], transform[2]));
}

#ifndef VOLUME
	// Where the projector's line through the grid point meets the water plane.
	vec3 gridPoint(vec2 grid) {
		vec4 near = s_water_projection * vec4(grid, 0.0, 1.0);
		vec4 far = s_water_projection * vec4(grid, 1.0, 1.0);
		vec3 start = near.xyz / near.w;
		vec3 ray = far.xyz / far.w - start;
		float along = dot(s_water_plane.xyz, ray);
		float t = abs(along) > 1e-12 ? -(dot(s_water_plane.xyz, start) + s_water_plane.w) / along : 0.0;
		return start + ray * t;
	}
#endif

void main() {
	#ifdef VOLUME
		vec3 position = s_attribute_0.xyz;
	#else
		vec3 position = gridPoint(s_attribute_0.xy);
	#endif
	vec3 local = waterLocal(position);
	vec3 normal = s_water_normal;
	#ifdef WAVES
		#ifndef VOLUME
			vec3 waves = waterWaves(local.xy);
			vec3 up = vec3(s_transform[0].z, s_transform[1].z, s_transform[2].z);
			position += up * waves.x;
			normal = normalize(s_water_normal - s_water_tangent * waves.y - s_water_binormal * waves.z);
		#endif
	#endif
	gl_Position = s_projection * vec4(position, 1.0);
	s_texcoord_0 = vec4(local.xy, 0.0, 1.0);
	s_texcoord_1 = position;
	s_texcoord_2 = normal;
}

#endif
