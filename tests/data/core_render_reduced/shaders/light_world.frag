/* A world light added over mesh surfaces by Lambert's term alone: the material's colour
 * ("room_color") times the diffuse texture, lit along the light's direction with no falloff.
 *
 * s_texture_0: diffuse.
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
