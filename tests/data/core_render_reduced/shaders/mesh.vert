/* Mesh vertices into camera space by the object's transform rows, then projected; the normal
 * by the cofactors of the rows' 3 x 3 part (the inverse transpose up to a scale, which is
 * normalised away; the room's transforms keep their handedness). Static meshes only.
 *
 * Outputs: texture coordinates; the camera-space normal. Each back end has its own text: GLSL
 * under OPENGL, shader model 3 under DIRECT3D9, Direct3D 11's HLSL otherwise (inside the subset
 * Wine's compilers take).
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

#elif DIRECT3D9

/* Wine's shader-model 3 compiler takes products and sums but no dot product, square root or
 * texture sample: the rows are applied term by term, and the pixel programs (assembly, which
 * has no parameters of its own) are given the pass's colour (the material's times the ambient
 * colour with AMBIENT, times the light's otherwise), the unnormalised normal and the light's
 * direction.
 */
float4x4 s_projection;
float4 s_transform[3];
float4 room_color;
#ifdef AMBIENT
	float4 s_ambient_color;
	#define PASS_COLOR s_ambient_color
#else
	float4 s_light_color;
	float3 s_light_direction;
	#define PASS_COLOR s_light_color
#endif

struct RoomVaryings {
	float4 position : POSITION;
	float2 s_texcoord_0 : TEXCOORD0;
	float4 color : TEXCOORD1;
	float3 normal : TEXCOORD2;
	float3 light : TEXCOORD3;
};

#define ROOM_ROW(ROW, P) (ROW.x * P.x + ROW.y * P.y + ROW.z * P.z + ROW.w * P.w)
#define ROOM_CROSS(A, B) (A.yzx * B.zxy - A.zxy * B.yzx)

RoomVaryings main(float4 s_attribute_0 : POSITION0, float4 s_attribute_1 : TEXCOORD0,
	float4 s_attribute_2 : TEXCOORD1) {
	RoomVaryings output;
	float4 position = float4(s_attribute_0.xy, s_attribute_2.w, 1.0);
	float4 camera = float4(ROOM_ROW(s_transform[0], position), ROOM_ROW(s_transform[1], position),
		ROOM_ROW(s_transform[2], position), 1.0);
	output.position = mul(s_projection, camera);
	float3 x = float3(s_transform[0].x, s_transform[1].x, s_transform[2].x);
	float3 y = float3(s_transform[0].y, s_transform[1].y, s_transform[2].y);
	float3 z = float3(s_transform[0].z, s_transform[1].z, s_transform[2].z);
	float3 normal = s_attribute_2.xyz;
	output.s_texcoord_0 = s_attribute_1.xy;
	output.color = float4(room_color.rgb * PASS_COLOR.rgb, room_color.a);
	output.normal = ROOM_CROSS(y, z) * normal.x + ROOM_CROSS(z, x) * normal.y + ROOM_CROSS(x, y) * normal.z;
	#ifdef AMBIENT
		output.light = float3(0.0, 0.0, 1.0);
	#else
		output.light = s_light_direction;
	#endif
	return output;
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
