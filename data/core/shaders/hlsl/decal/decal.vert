/* The vertex stage of decal pieces, for Direct3D, as decal/decal.vert: the piece into camera
 * space by the object's transform rows; the projected coordinates s, t, the fade times the
 * piece's alpha and q; the normal by the cofactors of the transform, with ANISOTROPY the
 * tangent with its handedness turned by a mirroring transform.
 */

#ifdef VERTEX

#include <core/shaders/hlsl/common/varyings.hlsl>
#include <core/shaders/hlsl/common/transform.hlsl>

float4x4 s_projection;
TRANSFORM_ROWS;

struct DecalAttributes {
	float4 s_attribute_0 : POSITION0;
	float4 s_attribute_1 : TEXCOORD0;
	float4 s_attribute_2 : TEXCOORD1;
	#ifdef ANISOTROPY
		float4 s_attribute_3 : TEXCOORD2;
	#endif
};

SurfaceVaryings main(DecalAttributes input) {
	SurfaceVaryings output;
	float3x4 transform = float3x4(s_transform[0], s_transform[1], s_transform[2]);
	float4x3 axes = transpose(transform);
	float3 camera = mul(transform, float4(input.s_attribute_0.xyz, 1.0));
	output.position = mul(s_projection, float4(camera, 1.0));
	output.s_texcoord_0 = float4(input.s_attribute_1.xy, input.s_attribute_1.z * input.s_attribute_2.w,
		input.s_attribute_1.w);
	output.s_texcoord_1 = camera;
	// The cofactors of the 3 x 3 part, with the determinant's sign, as the length is normalised
	// away.
	float3 n = input.s_attribute_2.xyz;
	float3 normal = cross(axes[1], axes[2]) * n.x + cross(axes[2], axes[0]) * n.y +
		cross(axes[0], axes[1]) * n.z;
	float mirror = sign(dot(axes[0], cross(axes[1], axes[2])));
	output.s_texcoord_2 = normalize(normal) * mirror;
	#ifdef ANISOTROPY
		output.s_texcoord_3 = float4(normalize(mul((float3x3)transform, input.s_attribute_3.xyz)),
			input.s_attribute_3.w * mirror);
	#endif
	return output;
}

#endif
