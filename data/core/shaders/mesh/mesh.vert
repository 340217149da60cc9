/* The vertex stage of mesh surfaces in every pass: the vertex carried into camera space by the
 * object's transform rows, or by its instance's rows when the render draws instanced. Normals go
 * by the inverse transpose of those rows, so that a scaled object keeps them at right angles to
 * its surfaces, and turn round in the back-face run of a two-sided surface.
 *
 * Static and dynamic meshes, and skinned meshes skinned ahead of drawing (USE_TRANSFORMING),
 * give attributes 0 position x, y; 1 both texture coordinate sets; 2 normal with position z in
 * w. With SKINNED alone the shader skins the bind pose itself: attributes 0 position x, y;
 * 1 twice each influence's position in the surface's bone list; 2 the four weights; 3 texture
 * coordinates; 4 normal with position z in w. "s_mesh_bones" holds two vectors per bone, each
 * instance's bones "s_mesh_num_bones" vectors after the last's. A bone is its translation with
 * a uniform scale in w, then its rotation; with USE_DUAL_QUATERNIONS it is a dual quaternion,
 * the real part scaled by the bone's uniform scale, the dual part's scalar negated.
 *
 * With ANIMATION the mesh is a plant rooted at the object's origin that sways in the wind
 * (common/animation.glsl), each vertex by its height along the object's z axis.
 *
 * s_texcoord_0: texture coordinates; s_texcoord_1: camera-space position; s_texcoord_2:
 * camera-space normal, of unit length at each vertex; with ANISOTROPY s_texcoord_3: camera-space
 * tangent, of unit length at each vertex, with the handedness of the texture's axes in w (the
 * mesh's tangent attribute: 3, or 5 when the shader skins).
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef VERTEX
		#define VERTEX
	#endif
	#include <core/shaders/hlsl/mesh/mesh.vert>
#else

##version 150

#ifdef ANIMATION
	#include <core/shaders/common/animation.glsl>
#endif

uniform mat4 s_projection;
uniform float s_polygon_front;

#ifdef USE_INSTANCING
	uniform vec4 s_instances[96];
#else
	uniform vec4 s_transform[3];
#endif

#ifdef SKINNED
	#ifndef USE_TRANSFORMING
		#define SKINNING
	#endif
#endif

#ifdef SKINNING
	uniform vec4 s_mesh_bones[192];
	uniform float s_mesh_num_bones;

	in vec4 s_attribute_0;
	in vec4 s_attribute_1;
	in vec4 s_attribute_2;
	in vec4 s_attribute_3;
	in vec4 s_attribute_4;
	#define MESH_TEXCOORD s_attribute_3
	#define MESH_NORMAL s_attribute_4
	#ifdef ANISOTROPY
		in vec4 s_attribute_5;
		#define MESH_TANGENT s_attribute_5
	#endif
#else
	in vec4 s_attribute_0;
	in vec4 s_attribute_1;
	in vec4 s_attribute_2;
	#define MESH_TEXCOORD s_attribute_1
	#define MESH_NORMAL s_attribute_2
	#ifdef ANISOTROPY
		in vec4 s_attribute_3;
		#define MESH_TANGENT s_attribute_3
	#endif
#endif

out vec4 s_texcoord_0;
out vec3 s_texcoord_1;
out vec3 s_texcoord_2;
#ifdef ANISOTROPY
	out vec4 s_texcoord_3;
#endif

#ifdef SKINNING
	// The columns of a 3 x 4 transform: the rotation q times scale s, then the translation t.
	mat4x3 rotation(vec4 q, float s, vec3 t) {
		vec3 q2 = q.xyz * 2.0;
		vec3 squares = q.xyz * q2;
		float xy = q.x * q2.y;
		float xz = q.x * q2.z;
		float yz = q.y * q2.z;
		vec3 w = q.w * q2;
		return mat4x3(vec3(1.0 - squares.y - squares.z, xy + w.z, xz - w.y) * s,
			vec3(xy - w.z, 1.0 - squares.x - squares.z, yz + w.x) * s,
			vec3(xz + w.y, yz - w.x, 1.0 - squares.x - squares.y) * s, t);
	}

	// Bone lists longer than the array keep their first 96 bones.
	int boneIndex(int first, float value) {
		return min(first + int(value + 0.5), 190);
	}

	#ifdef USE_DUAL_QUATERNIONS
		// Real parts are blended as unit quaternions along the shortest path from the first one;
		// the uniform scales are blended apart.
		mat4x3 skin(int first) {
			vec4 real = vec4(0.0);
			vec4 dual = vec4(0.0);
			float scale = 0.0;
			for (int i = 0; i < 4; i++) {
				int bone = boneIndex(first, s_attribute_1[i]);
				float weight = s_attribute_2[i];
				vec4 r = s_mesh_bones[bone];
				float length_r = length(r);
				vec4 unit = r / max(length_r, 1e-20);
				float signed_weight = (i > 0 && dot(unit, real) < 0.0) ? -weight : weight;
				real += unit * signed_weight;
				dual += s_mesh_bones[bone + 1] * signed_weight;
				scale += length_r * weight;
			}
			float norm = max(dot(real, real), 1e-20);
			vec3 t = (real.w * dual.xyz + dual.w * real.xyz + cross(real.xyz, dual.xyz)) * (2.0 / norm);
			return rotation(real * inversesqrt(norm), scale, t);
		}
	#else
		mat4x3 skin(int first) {
			mat4x3 blend = mat4x3(0.0);
			for (int i = 0; i < 4; i++) {
				int bone = boneIndex(first, s_attribute_1[i]);
				float weight = s_attribute_2[i];
				vec4 t = s_mesh_bones[bone];
				blend += rotation(s_mesh_bones[bone + 1], t.w * weight, t.xyz * weight);
			}
			return blend;
		}
	#endif
#endif

// The 3 x 4 transform from the object to the camera.
mat4x3 objectTransform() {
	#ifdef USE_INSTANCING
		int row = gl_InstanceID * 3;
		return transpose(mat3x4(s_instances[row], s_instances[row + 1], s_instances[row + 2]));
	#else
		return transpose(mat3x4(s_transform[0], s_transform[1], s_transform[2]));
	#endif
}

// The normal through the inverse transpose of the transform's 3 x 3 part: its cofactors, with
// the determinant's sign, as the length is normalised away.
vec3 transformNormal(mat4x3 m, vec3 normal) {
	vec3 n = cross(m[1], m[2]) * normal.x + cross(m[2], m[0]) * normal.y + cross(m[0], m[1]) * normal.z;
	return n * sign(dot(m[0], cross(m[1], m[2])));
}

void main() {
	vec4 position = vec4(s_attribute_0.xy, MESH_NORMAL.w, 1.0);
	vec3 normal = MESH_NORMAL.xyz;
	#ifdef ANISOTROPY
		vec3 tangent = MESH_TANGENT.xyz;
	#endif
	#ifdef SKINNING
		#ifdef USE_INSTANCING
			mat4x3 bones = skin(gl_InstanceID * int(s_mesh_num_bones + 0.5));
		#else
			mat4x3 bones = skin(0);
		#endif
		position = vec4(bones * position, 1.0);
		normal = mat3(bones) * normal;
		#ifdef ANISOTROPY
			tangent = mat3(bones) * tangent;
		#endif
	#endif
	mat4x3 transform = objectTransform();
	vec3 camera = transform * position;
	#ifdef ANIMATION
		camera += animationOffset(transform[3], position.z);
	#endif
	gl_Position = s_projection * vec4(camera, 1.0);
	s_texcoord_0 = MESH_TEXCOORD;
	s_texcoord_1 = camera;
	s_texcoord_2 = normalize(transformNormal(transform, normal)) * s_polygon_front;
	#ifdef ANISOTROPY
		// The texture's axes go with the surface: a mirroring transform or the back face of a
		// two-sided surface turns the normal but not them, so the handedness turns instead.
		float mirror = sign(dot(transform[0], cross(transform[1], transform[2])));
		s_texcoord_3 = vec4(normalize(mat3(transform) * tangent), MESH_TANGENT.w * mirror * s_polygon_front);
	#endif
}

#endif
