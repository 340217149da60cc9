/* A world light added over mesh surfaces by Lambert's term alone: the material's colour
 * ("room_color") times the diffuse texture, lit along the light's direction with no falloff.
 *
 * s_texture_0: diffuse. The Direct3D 9 text is assembly over what mesh.vert gives it there.
 */

#ifdef OPENGL

##version 150

uniform sampler2D s_texture_0;
uniform vec3 s_light_direction;
uniform vec4 s_light_color;
uniform vec4 room_color;

in vec2 s_texcoord_0;
in vec3 s_texcoord_2;

out vec4 s_frag_color;

void main() {
	vec4 albedo = room_color * texture(s_texture_0, s_texcoord_0);
	float lambert = max(dot(normalize(s_texcoord_2), normalize(s_light_direction)), 0.0);
	s_frag_color = vec4(albedo.rgb * s_light_color.rgb * lambert, albedo.a);
}

#elif DIRECT3D9

ps.3.0
dcl_texcoord0 v0.xy
dcl_texcoord1 v1
dcl_texcoord2 v2.xyz
dcl_texcoord3 v3.xyz
dcl_2d s0
texld r0, v0, s0
nrm r1.xyz, v2
nrm r2.xyz, v3
dp3_sat r3.x, r1, r2
mul r0, r0, v1
mul r0.xyz, r0, r3.x
mov oC0, r0

#else

Texture2D s_texture_0 : register(t0);
SamplerState s_sampler_0 : register(s0);
float3 s_light_direction;
float4 s_light_color;
float4 room_color;

float4 main(float4 position : SV_POSITION, float2 s_texcoord_0 : TEXCOORD0,
	float3 s_texcoord_2 : TEXCOORD1) : SV_TARGET {
	float4 albedo = room_color * s_texture_0.Sample(s_sampler_0, s_texcoord_0);
	float lambert = max(dot(normalize(s_texcoord_2), normalize(s_light_direction)), 0.0);
	return float4(albedo.rgb * s_light_color.rgb * lambert, albedo.a);
}

#endif
