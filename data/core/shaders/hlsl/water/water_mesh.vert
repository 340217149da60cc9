/* The vertex stage of water meshes, for Direct3D, as water/water_mesh.vert: the object's own
 * mesh in the water's axes, carried into camera space by the object's transform rows; with
 * WAVES each vertex rises by the waves' height and its normal leans with their slopes. The
 * normal goes into camera space by the water's axes there ("s_water_tangent",
 * "s_water_binormal", "s_water_normal").
 *
 * Attributes as the dynamic meshes give them: 0 position x, y; 1 texture coordinates; 2 normal
 * with position z in w.
 */

#ifdef VERTEX

#include <core/shaders/hlsl/common/varyings.hlsl>
#include <core/shaders/hlsl/common/transform.hlsl>
#ifdef WAVES
	#include <core/shaders/hlsl/common/waves.hlsl>
#endif

float4x4 s_projection;
TRANSFORM_ROWS;
float3 s_water_normal;
float3 s_water_tangent;
float3 s_water_binormal;

SurfaceVaryings main(float4 s_attribute_0 : POSITION0, float4 s_attribute_1 : TEXCOORD0,
		float4 s_attribute_2 : TEXCOORD1) {
	SurfaceVaryings output = (SurfaceVaryings)0;
	float4 local = float4(s_attribute_0.xy, s_attribute_2.w, 1.0);
	float3 normal = s_attribute_2.xyz;
	#ifdef WAVES
		float3 waves = waterWaves(local.xy);
		local.z += waves.x;
		normal = normal - float3(waves.yz, 0.0);
	#endif
	float3 camera = float3(dot(s_transform[0], local), dot(s_transform[1], local), dot(s_transform[2], local));
	output.position = mul(s_projection, float4(camera, 1.0));
	output.s_texcoord_0 = float4(local.xy, 0.0, 1.0);
	output.s_texcoord_1 = camera;
	output.s_texcoord_2 = normalize(s_water_tangent * normal.x + s_water_binormal * normal.y + s_water_normal * normal.z);
	return output;
}

#endif
