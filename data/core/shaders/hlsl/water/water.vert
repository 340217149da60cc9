/* The vertex stage of the water plane's two surfaces, for Direct3D, as water/water.vert: a
 * projected grid (attribute 0 the grid point, carried by "s_water_projection" from the
 * projector's range into camera space and met with the water plane "s_water_plane"); with WAVES
 * the vertex rises along the water's z axis by the waves' height in the water's own axes (the
 * object's transform rows "s_transform") and the normal leans with their slopes. With VOLUME the
 * vertices are the polygons bounding the view below the water, in camera space, with the
 * water's normal.
 */

#ifdef VERTEX

#include <core/shaders/hlsl/common/varyings.hlsl>
#include <core/shaders/hlsl/common/transform.hlsl>
#ifdef WAVES
	#include <core/shaders/hlsl/common/waves.hlsl>
#endif

float4x4 s_projection;
float3 s_water_normal;
float3 s_water_tangent;
float3 s_water_binormal;
float4 s_water_plane;
TRANSFORM_ROWS;

#ifndef VOLUME
	float4x4 s_water_projection;
#endif

// The camera-space point in the water's own axes (the transform's columns may be scaled).
float3 waterLocal(float3 position) {
	float3 x = float3(s_transform[0].x, s_transform[1].x, s_transform[2].x);
	float3 y = float3(s_transform[0].y, s_transform[1].y, s_transform[2].y);
	float3 z = float3(s_transform[0].z, s_transform[1].z, s_transform[2].z);
	float3 offset = position - float3(s_transform[0].w, s_transform[1].w, s_transform[2].w);
	return float3(dot(offset, x) / dot(x, x), dot(offset, y) / dot(y, y), dot(offset, z) / dot(z, z));
}

#ifndef VOLUME
	// Where the projector's line through the grid point meets the water plane.
	float3 gridPoint(float2 grid) {
		float4 near = mul(s_water_projection, float4(grid, 0.0, 1.0));
		float4 far = mul(s_water_projection, float4(grid, 1.0, 1.0));
		float3 start = near.xyz / near.w;
		float3 ray = far.xyz / far.w - start;
		float along = dot(s_water_plane.xyz, ray);
		float t = abs(along) > 1e-12 ? -(dot(s_water_plane.xyz, start) + s_water_plane.w) / along : 0.0;
		return start + ray * t;
	}
#endif

SurfaceVaryings main(float4 s_attribute_0 : POSITION0) {
	SurfaceVaryings output = (SurfaceVaryings)0;
	#ifdef VOLUME
		float3 position = s_attribute_0.xyz;
	#else
		float3 position = gridPoint(s_attribute_0.xy);
	#endif
	float3 local = waterLocal(position);
	float3 normal = s_water_normal;
	#ifdef WAVES
		#ifndef VOLUME
			float3 waves = waterWaves(local.xy);
			float3 up = float3(s_transform[0].z, s_transform[1].z, s_transform[2].z);
			position += up * waves.x;
			normal = normalize(s_water_normal - s_water_tangent * waves.y - s_water_binormal * waves.z);
		#endif
	#endif
	output.position = mul(s_projection, float4(position, 1.0));
	output.s_texcoord_0 = float4(local.xy, 0.0, 1.0);
	output.s_texcoord_1 = position;
	output.s_texcoord_2 = normal;
	return output;
}

#endif
