/* The vertex stage of terrain surfaces, for Direct3D, as terrain/terrain.vert: the vertex's
 * place on the grid of surfaces (the distant surface's own, a surface mesh's 16 or a patch's
 * 256 samples a surface from "s_terrain_position"), raised by its height, into camera space by
 * the object's transform rows; the texture coordinates of the patch (blended towards the whole
 * terrain's by "s_terrain_texcoord") and of the terrain; the terrain's normal.
 */

#ifdef VERTEX

#include <core/shaders/hlsl/common/varyings.hlsl>
#include <core/shaders/hlsl/common/transform.hlsl>

float4x4 s_projection;
TRANSFORM_ROWS;

float4 s_terrain_parameters;
float3 s_terrain_normal;

// Samples per unit of the vertices' x and y: the stage's spacing is the step times 1, 16 or 256.
#ifdef DISTANT
	#define TERRAIN_SPAN 1.0
#else
	float2 s_terrain_position;
	#ifdef SURFACE_MESH
		#define TERRAIN_SPAN 16.0
	#else
		#define TERRAIN_PATCHES
		#define TERRAIN_SPAN 256.0
		float3 s_terrain_texcoord;
	#endif
#endif

SurfaceVaryings main(float4 s_attribute_0 : POSITION0) {
	SurfaceVaryings output;
	// The vertex's place on the grid of surfaces, 1 a surface (written out in place, so that
	// compilers without user functions take the program).
	#ifdef DISTANT
		float2 grid = s_attribute_0.xy;
	#else
		float2 grid = s_terrain_position + s_attribute_0.xy / TERRAIN_SPAN;
	#endif
	float4 position = float4(grid * TERRAIN_SPAN * s_terrain_parameters.x, s_attribute_0.z * s_terrain_parameters.y, 1.0);
	float3 camera = mul(float3x4(s_transform[0], s_transform[1], s_transform[2]), position);
	output.position = mul(s_projection, float4(camera, 1.0));
	float2 terrain = grid * s_terrain_parameters.zw;
	#ifdef TERRAIN_PATCHES
		output.s_texcoord_0 = float4(lerp(s_attribute_0.xy / 256.0, terrain, s_terrain_texcoord.x), terrain);
	#else
		output.s_texcoord_0 = float4(terrain, terrain);
	#endif
	output.s_texcoord_1 = camera;
	output.s_texcoord_2 = normalize(s_terrain_normal);
	return output;
}

#endif
