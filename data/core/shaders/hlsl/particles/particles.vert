/* The vertex stage of particle systems, for Direct3D, as particles/particles.vert: the quad
 * corners, facing the camera already, into camera space by "s_particles_transform"; the
 * texture coordinates, the age from its two bytes (little-endian) and the fade; a normal
 * facing the camera.
 */

#ifdef VERTEX

#include <core/shaders/hlsl/common/varyings.hlsl>

float4x4 s_projection;
float4 s_particles_transform[3];
float s_particles_fade;

SurfaceVaryings main(float4 s_attribute_0 : POSITION0, float4 s_attribute_1 : TEXCOORD0) {
	SurfaceVaryings output;
	float3x4 transform = float3x4(s_particles_transform[0], s_particles_transform[1], s_particles_transform[2]);
	float3 camera = mul(transform, float4(s_attribute_0.xyz, 1.0));
	output.position = mul(s_projection, float4(camera, 1.0));
	float age = dot(s_attribute_1.zw, float2(255.0, 65280.0)) / 65535.0;
	output.s_texcoord_0 = float4(s_attribute_1.xy, age, s_particles_fade);
	output.s_texcoord_1 = camera;
	output.s_texcoord_2 = float3(0.0, 0.0, 1.0);
	return output;
}

#endif
