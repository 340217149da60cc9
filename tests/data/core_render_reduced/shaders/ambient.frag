/* Mesh surfaces in the ambient pass: the material's colour ("room_color", its alpha the
 * pass's) times the diffuse texture, under the render's ambient colour.
 *
 * s_texture_0: diffuse. The Direct3D 9 text is assembly over what mesh.vert gives it there.
 */

#ifdef OPENGL

##version 150

uniform sampler2D s_texture_0;
uniform vec4 s_ambient_color;
uniform vec4 room_color;

in vec2 s_texcoord_0;
in vec3 s_texcoord_2;

out vec4 s_frag_color;

void main() {
	vec4 albedo = room_color * texture(s_texture_0, s_texcoord_0);
	s_frag_color = vec4(albedo.rgb * s_ambient_color.rgb, albedo.a);
}

#elif DIRECT3D9

ps.3.0
dcl_texcoord0 v0.xy
dcl_texcoord1 v1
dcl_2d s0
texld r0, v0, s0
mul oC0, r0, v1

#else

Texture2D s_texture_0 : register(t0);
SamplerState s_sampler_0 : register(s0);
float4 s_ambient_color;
float4 room_color;

float4 main(float4 position : SV_POSITION, float2 s_texcoord_0 : TEXCOORD0,
	float3 s_texcoord_2 : TEXCOORD1) : SV_TARGET {
	float4 albedo = room_color * s_texture_0.Sample(s_sampler_0, s_texcoord_0);
	return float4(albedo.rgb * s_ambient_color.rgb, albedo.a);
}

#endif
