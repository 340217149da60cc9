/* The vertex stage of terrain surfaces in every pass. The terrain draws in three stages, told
 * apart by the material's "surface" state: patches of samples 0 to 256 inside the surface at
 * "s_terrain_position" (PATCHES, or neither define: a material names a word for every stage so
 * that each has a program), the surface-level mesh of 0 to 16 in steps of 16 samples
 * (SURFACE_MESH), and the distant grid whose vertices are surface corners over the whole
 * terrain (DISTANT), which leaves the surface position unset. "s_terrain_parameters" holds the
 * stage's vertex spacing, the height per quantised unit and the reciprocal surface counts.
 *
 * Attribute 0: x, y, quantised height and 1, as unsigned shorts; the morph heights of the
 * patch buffers are not read, so a surface keeps the heights of the level it is drawn at.
 *
 * s_texcoord_0: xy the diffuse coordinates, over the surface while the surface has a diffuse
 * texture of its own ("s_terrain_texcoord".x 0 in the patch stage), else over the terrain; zw
 * over the terrain. s_texcoord_1: camera-space position; s_texcoord_2: the terrain's up axis
 * in camera space, the flat normal the passes shade with.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef VERTEX
		#define VERTEX
	#endif
	#include <core/shaders/hlsl/terrain/terrain.vert>
#else

##version 150

uniform mat4 s_projection;
uniform vec4 s_transform[3];

uniform vec4 s_terrain_parameters;
uniform vec3 s_terrain_normal;

// Samples per unit of the vertices' x and y: the stage's spacing is the step times 1, 16 or 256.
#ifdef DISTANT
	#define TERRAIN_SPAN 1.0
#else
	uniform vec2 s_terrain_position;
	#ifdef SURFACE_MESH
		#define TERRAIN_SPAN 16.0
	#else
		#define TERRAIN_PATCHES
		#define TERRAIN_SPAN 256.0
		uniform vec3 s_terrain_texcoord;
	#endif
#endif

in vec4 s_attribute_0;

out vec4 s_texcoord_0;
out vec3 s_texcoord_1;
out vec3 s_texcoord_2;

// The vertex's place on the grid of surfaces: 1 is one surface.
vec2 surfaceGrid() {
	#ifdef DISTANT
		return s_attribute_0.xy;
	#else
		return s_terrain_position + s_attribute_0.xy / TERRAIN_SPAN;
	#endif
}

void main() {
	vec2 grid = surfaceGrid();
	vec4 position = vec4(grid * TERRAIN_SPAN * s_terrain_parameters.x, s_attribute_0.z * s_terrain_parameters.y, 1.0);
	vec3 camera = transpose(mat3x4(s_transform[0], s_transform[1], s_transform[2])) * position;
	gl_Position = s_projection * vec4(camera, 1.0);
	vec2 terrain = grid * s_terrain_parameters.zw;
	#ifdef TERRAIN_PATCHES
		s_texcoord_0 = vec4(mix(s_attribute_0.xy / 256.0, terrain, s_terrain_texcoord.x), terrain);
	#else
		s_texcoord_0 = vec4(terrain, terrain);
	#endif
	s_texcoord_1 = camera;
	s_texcoord_2 = normalize(s_terrain_normal);
}

#endif
