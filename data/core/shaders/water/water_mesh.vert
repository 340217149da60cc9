/* The vertex stage of water meshes, both surfaces: the object's own mesh, its vertices in the
 * water's own axes carried into camera space by the object's transform rows. With WAVES each
 * vertex rises along z by the waves' height at its x and y (common/waves.glsl), and its normal
 * leans with their slopes; with VOLUME too, so that the fog below starts where the surface is.
 *
 * Attributes as the dynamic meshes give them: 0 position x, y; 1 texture coordinates; 2 normal
 * with position z in w. The normal goes into camera space by the water's axes there
 * ("s_water_tangent", "s_water_binormal", "s_water_normal").
 *
 * s_texcoord_0: the point in the water's own axes (x, y; z 0); s_texcoord_1: camera-space
 * position; s_texcoord_2: camera-space normal.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef VERTEX
		#define VERTEX
	#endif
	#include <core/shaders/hlsl/water/water_mesh.vert>
#else

##version 150

#ifdef WAVES
	#include <core/shaders/common/waves.glsl>
#endif

uniform mat4 s_projection;
uniform vec4 s_transform[3];
uniform vec3 s_water_normal;
uniform vec3 s_water_tangent;
uniform vec3 s_water_binormal;

in vec4 s_attribute_0;
in vec4 s_attribute_1;
in vec4 s_attribute_2;

out vec4 s_texcoord_0;
out vec3 s_texcoord_1;
out vec3 s_texcoord_2;

void main() {
	vec4 local = vec4(s_attribute_0.xy, s_attribute_2.w, 1.0);
	vec3 normal = s_attribute_2.xyz;
	#ifdef WAVES
		vec3 waves = waterWaves(local.xy);
		local.z += waves.x;
		normal = normal - vec3(waves.yz, 0.0);
	#endif
	vec3 camera = vec3(dot(s_transform[0], local), dot(s_transform[1], local), dot(s_transform[2], local));
	gl_Position = s_projection * vec4(camera, 1.0);
	s_texcoord_0 = vec4(local.xy, 0.0, 1.0);
	s_texcoord_1 = camera;
	s_texcoord_2 = normalize(s_water_tangent * normal.x + s_water_binormal * normal.y + s_water_normal * normal.z);
}

#endif
