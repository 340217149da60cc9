/* Skinning of one surface into transform-feedback buffers: the program runs over the bind-pose
 * vertices as points with rasterisation off and writes each skinned vertex as 40 bytes
 * (position x, y; normal with position z; tangent).
 *
 * Attributes: 0 position x, y; 1 twice each influence's position in the surface's bone list;
 * 2 the four weights; 3 normal with position z in w; 4 tangent with its handedness in w.
 * "mesh_bones" holds two vectors per bone, at most 96 bones.
 *
 * QUATERNION_SHADER: a bone is its translation with a uniform scale in w, then its rotation.
 * DUAL_QUATERNION_SHADER: a bone is a dual quaternion, the real part scaled by the bone's
 * uniform scale, the dual part's scalar negated.
 */

##version 150

in vec4 s_attribute_0;
in vec4 s_attribute_1;
in vec4 s_attribute_2;
in vec4 s_attribute_3;
in vec4 s_attribute_4;

uniform vec4 mesh_bones[192];

out vec2 position;
out vec4 normal;
out vec4 tangent;

// The rows of a 3 x 4 transform: the rotation q times scale s, then the translation t.
void add_transform(vec4 q, float s, vec3 t, inout vec4 row0, inout vec4 row1, inout vec4 row2) {
	vec3 q2 = q.xyz * 2.0;
	vec3 squares = q.xyz * q2;
	float xy = q.x * q2.y;
	float xz = q.x * q2.z;
	float yz = q.y * q2.z;
	vec3 w = q.w * q2;
	row0 += vec4(vec3(1.0 - squares.y - squares.z, xy - w.z, xz + w.y) * s, t.x);
	row1 += vec4(vec3(xy + w.z, 1.0 - squares.x - squares.z, yz - w.x) * s, t.y);
	row2 += vec4(vec3(xz - w.y, yz + w.x, 1.0 - squares.x - squares.y) * s, t.z);
}

// Bone lists longer than the array keep their first 96 bones.
int bone_index(float value) {
	return min(int(value + 0.5), 190);
}

#ifdef QUATERNION_SHADER
void skin(out vec4 row0, out vec4 row1, out vec4 row2) {
	row0 = vec4(0.0);
	row1 = vec4(0.0);
	row2 = vec4(0.0);
	for (int i = 0; i < 4; i++) {
		int bone = bone_index(s_attribute_1[i]);
		float weight = s_attribute_2[i];
		vec4 t = mesh_bones[bone];
		add_transform(mesh_bones[bone + 1], t.w * weight, t.xyz * weight, row0, row1, row2);
	}
}
#endif

#ifdef DUAL_QUATERNION_SHADER
// Real parts are blended as unit quaternions along the shortest path from the first one; the
// uniform scales are blended apart.
void skin(out vec4 row0, out vec4 row1, out vec4 row2) {
	vec4 real = vec4(0.0);
	vec4 dual = vec4(0.0);
	float scale = 0.0;
	for (int i = 0; i < 4; i++) {
		int bone = bone_index(s_attribute_1[i]);
		float weight = s_attribute_2[i];
		vec4 r = mesh_bones[bone];
		float length_r = length(r);
		vec4 unit = r / max(length_r, 1e-20);
		float signed_weight = (i > 0 && dot(unit, real) < 0.0) ? -weight : weight;
		real += unit * signed_weight;
		dual += mesh_bones[bone + 1] * signed_weight;
		scale += length_r * weight;
	}
	float norm = max(dot(real, real), 1e-20);
	vec3 t = (real.w * dual.xyz + dual.w * real.xyz + cross(real.xyz, dual.xyz)) * (2.0 / norm);
	row0 = vec4(0.0);
	row1 = vec4(0.0);
	row2 = vec4(0.0);
	add_transform(real * inversesqrt(norm), scale, t, row0, row1, row2);
}
#endif

void main() {
	vec4 row0;
	vec4 row1;
	vec4 row2;
	skin(row0, row1, row2);
	vec4 p = vec4(s_attribute_0.xy, s_attribute_3.w, 1.0);
	vec3 n = s_attribute_3.xyz;
	vec3 tg = s_attribute_4.xyz;
	position = vec2(dot(row0, p), dot(row1, p));
	normal = vec4(dot(row0.xyz, n), dot(row1.xyz, n), dot(row2.xyz, n), dot(row2, p));
	tangent = vec4(dot(row0.xyz, tg), dot(row1.xyz, tg), dot(row2.xyz, tg), s_attribute_4.w);
}
