/* Mesh vertices into camera space by the object's transform rows, then projected; the normal
 * by the cofactors of the rows' 3 x 3 part (the inverse transpose up to a scale, which is
 * normalised away; the room's transforms keep their handedness). Static meshes only.
 *
 * Outputs: texture coordinates; the camera-space normal.
 */

#ifdef OPENGL

##version 150

in vec4 s_attribute_0;
in vec4 s_attribute_1;
in vec4 s_attribute_2;

uniform mat4 s_projection;
uniform vec4 s_transform[3];

out vec2 s_texcoord_0;
out vec3 s_texcoord_2;

void main() {
	vec4 position = vec4(s_attribute_0.xy, s_attribute_2.w, 1.0);
	vec3 camera = vec3(dot(s_transform[0], position), dot(s_transform[1], position),
		dot(s_transform[2], position));
	gl_Position = s_projection * vec4(camera, 1.0);
	vec3 x = vec3(s_transform[0].x, s_transform[1].x, s_transform[2].x);
	vec3 y = vec3(s_transform[0].y, s_transform[1].y, s_transform[2].y);
	vec3 z = vec3(s_transform[0].z, s_transform[1].z, s_transform[2].z);
	vec3 normal = s_attribute_2.xyz;
	s_texcoord_0 = s_attribute_1.xy;
	s_texcoord_2 = normalize(cross(y, z) * normal.x + cross(z, x) * normal.y + cross(x, y) * normal.z);
}

#else

float4x4 s_projection;
// The rows come as one block, which Direct3D 11 writes from the start of the variable's
// constant buffer: the array has a buffer of its own.
cbuffer transform_rows {
	float4 s_transform[3];
};

struct RoomVaryings {
	float4 position : SV_POSITION;
	float2 s_texcoord_0 : TEXCOORD0;
	float3 s_texcoord_2 : TEXCOORD1;
};

RoomVaryings main(float2 s_attribute_0 : POSITION0, float4 s_attribute_1 : TEXCOORD0,
	float4 s_attribute_2 : TEXCOORD1) {
	RoomVaryings output;
	float4 position = float4(s_attribute_0.xy, s_attribute_2.w, 1.0);
	float3 camera = float3(dot(s_transform[0], position), dot(s_transform[1], position),
		dot(s_transform[2], position));
	output.position = mul(s_projection, float4(camera, 1.0));
	float3 x = float3(s_transform[0].x, s_transform[1].x, s_transform[2].x);
	float3 y = float3(s_transform[0].y, s_transform[1].y, s_transform[2].y);
	float3 z = float3(s_transform[0].z, s_transform[1].z, s_transform[2].z);
	float3 normal = s_attribute_2.xyz;
	output.s_texcoord_0 = s_attribute_1.xy;
	output.s_texcoord_2 = normalize(cross(y, z) * normal.x + cross(z, x) * normal.y + cross(x, y) * normal.z);
	return output;
}

#endif
