/* The vertex stage of sphere volumes, for Direct3D, as volume/sphere.vert: the unit sphere's
 * vertex stretched to the semi-axes ("s_volume_radius"), grown by 1% to cover the ellipsoid, and
 * carried into camera space by the object's transform rows.
 */

#ifdef VERTEX

#include <core/shaders/hlsl/volume/varyings.hlsl>
#include <core/shaders/hlsl/common/transform.hlsl>

float4x4 s_projection;
TRANSFORM_ROWS;
float3 s_volume_radius;

static const float SPHERE_COVER = 1.01;

VolumeVaryings main(float4 s_attribute_0 : POSITION0) {
	VolumeVaryings output = (VolumeVaryings)0;
	float4 local = float4(s_attribute_0.xyz * s_volume_radius * SPHERE_COVER, 1.0);
	float3 camera = float3(dot(s_transform[0], local), dot(s_transform[1], local), dot(s_transform[2], local));
	output.position = mul(s_projection, float4(camera, 1.0));
	output.s_texcoord_0 = float4(local.xyz, 0.0);
	output.s_texcoord_1 = camera;
	return output;
}

#endif
