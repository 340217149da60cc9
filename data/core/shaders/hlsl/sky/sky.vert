/* The vertex stage of the sky, for Direct3D, as sky/sky.vert: the dome's direction turned into
 * camera axes by the sky's tangent and binormal (their cross product up), projected at
 * infinity and kept just inside the far plane; the direction for the fragment stage.
 */

#ifdef VERTEX

#include <core/shaders/hlsl/sky/varyings.hlsl>

float4x4 s_projection;
float3 s_sky_tangent;
float3 s_sky_binormal;

SkyVaryings main(float4 s_attribute_0 : POSITION0) {
	SkyVaryings output;
	float3 direction = s_attribute_0.xyz;
	float3 up = cross(s_sky_tangent, s_sky_binormal);
	float3 camera = s_sky_tangent * direction.x + s_sky_binormal * direction.y + up * direction.z;
	float4 position = mul(s_projection, float4(camera, 0.0));
	output.position = float4(position.xy, position.w * 0.99999, position.w);
	output.s_texcoord_0 = direction;
	return output;
}

#endif
