/* The vertex stage of mesh surfaces in every pass, for Direct3D: as mesh/mesh.vert, the vertex
 * carried into camera space by the object's transform rows or its instance's rows, normals by
 * their inverse transpose, turned round in the back-face run of a two-sided surface; with
 * SKINNED alone the bind pose skinned here from "s_mesh_bones" (dual quaternions with
 * USE_DUAL_QUATERNIONS); with ANIMATION the plant's sway (common/animation.hlsl).
 *
 * Attributes in the order of the OpenGL program's s_attribute_0 up, named as the Direct3D mesh
 * layouts name them: POSITION0 the first, TEXCOORD0 up the others; the outputs are
 * common/varyings.hlsl's. Direct3D 9 (DIRECT3D9) has no instance number of its own: its meshes
 * give it as a float on a stream of its own, TEXCOORD3 of static meshes, TEXCOORD5 of skinned.
 */

#ifdef VERTEX

#ifdef ANIMATION
	#include <core/shaders/hlsl/common/animation.hlsl>
#endif
#include <core/shaders/hlsl/common/varyings.hlsl>
#include <core/shaders/hlsl/common/transform.hlsl>

float4x4 s_projection;
float s_polygon_front;

#ifdef USE_INSTANCING
	INSTANCE_ROWS;
#else
	TRANSFORM_ROWS;
#endif

#ifdef SKINNED
	#ifndef USE_TRANSFORMING
		#define SKINNING
	#endif
#endif

struct MeshAttributes {
	float4 s_attribute_0 : POSITION0;
	float4 s_attribute_1 : TEXCOORD0;
	float4 s_attribute_2 : TEXCOORD1;
	#ifdef SKINNING
		float4 s_attribute_3 : TEXCOORD2;
		float4 s_attribute_4 : TEXCOORD3;
		#define MESH_TEXCOORD s_attribute_3
		#define MESH_NORMAL s_attribute_4
		#ifdef ANISOTROPY
			float4 s_attribute_5 : TEXCOORD4;
			#define MESH_TANGENT s_attribute_5
		#endif
	#else
		#define MESH_TEXCOORD s_attribute_1
		#define MESH_NORMAL s_attribute_2
		#ifdef ANISOTROPY
			float4 s_attribute_3 : TEXCOORD2;
			#define MESH_TANGENT s_attribute_3
		#endif
	#endif
	#ifdef USE_INSTANCING
		#ifdef DIRECT3D9
			#ifdef SKINNING
				float instance : TEXCOORD5;
			#else
				float instance : TEXCOORD3;
			#endif
		#else
			uint instance : SV_InstanceID;
		#endif
	#endif
};

#ifdef SKINNING
	float4 s_mesh_bones[192];
	float s_mesh_num_bones;

	// The rows of a 3 x 4 transform: the rotation q times scale s, then the translation t.
	float3x4 rotation(float4 q, float s, float3 t) {
		float3 q2 = q.xyz * 2.0;
		float3 squares = q.xyz * q2;
		float xy = q.x * q2.y;
		float xz = q.x * q2.z;
		float yz = q.y * q2.z;
		float3 w = q.w * q2;
		return transpose(float4x3(float3(1.0 - squares.y - squares.z, xy + w.z, xz - w.y) * s,
			float3(xy - w.z, 1.0 - squares.x - squares.z, yz + w.x) * s,
			float3(xz + w.y, yz - w.x, 1.0 - squares.x - squares.y) * s, t));
	}

	// Bone lists longer than the array keep their first 96 bones.
	int boneIndex(int first, float value) {
		return min(first + int(value + 0.5), 190);
	}

	#ifdef USE_DUAL_QUATERNIONS
		// Real parts are blended as unit quaternions along the shortest path from the first one;
		// the uniform scales are blended apart.
		float3x4 skin(MeshAttributes input, int first) {
			float4 real = 0.0;
			float4 dual = 0.0;
			float scale = 0.0;
			for (int i = 0; i < 4; i++) {
				int bone = boneIndex(first, input.s_attribute_1[i]);
				float weight = input.s_attribute_2[i];
				float4 r = s_mesh_bones[bone];
				float length_r = length(r);
				float4 unit = r / max(length_r, 1e-20);
				float signed_weight = (i > 0 && dot(unit, real) < 0.0) ? -weight : weight;
				real += unit * signed_weight;
				dual += s_mesh_bones[bone + 1] * signed_weight;
				scale += length_r * weight;
			}
			float norm = max(dot(real, real), 1e-20);
			float3 t = (real.w * dual.xyz + dual.w * real.xyz + cross(real.xyz, dual.xyz)) * (2.0 / norm);
			return rotation(real * rsqrt(norm), scale, t);
		}
	#else
		float3x4 skin(MeshAttributes input, int first) {
			float3x4 blend = 0.0;
			for (int i = 0; i < 4; i++) {
				int bone = boneIndex(first, input.s_attribute_1[i]);
				float weight = input.s_attribute_2[i];
				float4 t = s_mesh_bones[bone];
				blend += rotation(s_mesh_bones[bone + 1], t.w * weight, t.xyz * weight);
			}
			return blend;
		}
	#endif
#endif

// The 3 x 4 transform from the object to the camera, row by row.
float3x4 objectTransform(MeshAttributes input) {
	#ifdef USE_INSTANCING
		int row = int(input.instance) * 3;
		return float3x4(s_instances[row], s_instances[row + 1], s_instances[row + 2]);
	#else
		return float3x4(s_transform[0], s_transform[1], s_transform[2]);
	#endif
}

// The normal through the inverse transpose of the transform's 3 x 3 part: its cofactors, with
// the determinant's sign, as the length is normalised away.
float3 transformNormal(float3x4 m, float3 normal) {
	float4x3 c = transpose(m);
	float3 n = cross(c[1], c[2]) * normal.x + cross(c[2], c[0]) * normal.y + cross(c[0], c[1]) * normal.z;
	return n * sign(dot(c[0], cross(c[1], c[2])));
}

SurfaceVaryings main(MeshAttributes input) {
	SurfaceVaryings output;
	float4 position = float4(input.s_attribute_0.xy, input.MESH_NORMAL.w, 1.0);
	float3 normal = input.MESH_NORMAL.xyz;
	#ifdef ANISOTROPY
		float3 tangent = input.MESH_TANGENT.xyz;
	#endif
	#ifdef SKINNING
		#ifdef USE_INSTANCING
			float3x4 bones = skin(input, int(input.instance) * int(s_mesh_num_bones + 0.5));
		#else
			float3x4 bones = skin(input, 0);
		#endif
		position = float4(mul(bones, position), 1.0);
		normal = mul((float3x3)bones, normal);
		#ifdef ANISOTROPY
			tangent = mul((float3x3)bones, tangent);
		#endif
	#endif
	float3x4 transform = objectTransform(input);
	float3 camera = mul(transform, position);
	#ifdef ANIMATION
		camera += animationOffset(transpose(transform)[3], position.z);
	#endif
	output.position = mul(s_projection, float4(camera, 1.0));
	output.s_texcoord_0 = input.MESH_TEXCOORD;
	output.s_texcoord_1 = camera;
	output.s_texcoord_2 = normalize(transformNormal(transform, normal)) * s_polygon_front;
	#ifdef ANISOTROPY
		// The texture's axes go with the surface: a mirroring transform or the back face of a
		// two-sided surface turns the normal but not them, so the handedness turns instead.
		float4x3 axes = transpose(transform);
		float mirror = sign(dot(axes[0], cross(axes[1], axes[2])));
		output.s_texcoord_3 = float4(normalize(mul((float3x3)transform, tangent)),
			input.MESH_TANGENT.w * mirror * s_polygon_front);
	#endif
	return output;
}

#endif
