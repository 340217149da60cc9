/* A projected light added over the deferred buffers: its image is thrown through the light's
 * frustum and fades with distance as 1 - (d / r)^2 / attenuation. With SHADOW its shadow map
 * darkens what it hides towards the shadow ambient.
 *
 * The depth buffer holds the linear depth over the far clip distance, the normal buffer the
 * camera-space normal packed into 0 to 1. "projection" is (P0, P5, P8, P9) of the projection.
 * The light's projection and its shadow projection carry camera space to their texture space,
 * the shadow map's depth in z.
 *
 * s_texture_0: depth; s_texture_1: colour; s_texture_2: normal; s_texture_3: light image;
 * s_texture_4: translucent colour; s_texture_5: shadow depth.
 */

##version 150

uniform sampler2D s_texture_0;
uniform sampler2D s_texture_1;
uniform sampler2D s_texture_2;
uniform sampler2D s_texture_3;
uniform sampler2D s_texture_4;
uniform sampler2D s_texture_5;

uniform vec4 projection;
uniform vec4 s_depth_range;
uniform vec3 s_light_position;
uniform vec4 s_light_color;
uniform vec4 s_light_iradius;
uniform mat4 s_light_projection;
uniform vec3 s_material_shading;

#ifdef SHADOW
	uniform vec4 s_light_shadow_iradius;
	uniform vec3 s_light_shadow_depth_bias;
	uniform mat4 s_light_shadow_projection;
#endif

in vec2 s_texcoord_0;

out vec4 s_frag_color;

#ifdef SHADOW
	// 1 where the light sees the point, the shadow ambient where something hides it.
	float shadow(vec3 position) {
		vec4 coord = s_light_shadow_projection * vec4(position, 1.0);
		coord.xyz /= coord.w;
		float stored = texture(s_texture_5, coord.xy).r;
		float lit = step(coord.z - s_light_shadow_depth_bias.x, stored);
		return mix(s_light_shadow_iradius.y, 1.0, lit);
	}
#endif

void main() {
	float depth = texture(s_texture_0, s_texcoord_0).r * s_depth_range.y;
	vec2 ndc = s_texcoord_0 * 2.0 - 1.0;
	vec3 position = vec3((ndc + projection.zw) / projection.xy, -1.0) * depth;
	vec3 normal = normalize(texture(s_texture_2, s_texcoord_0).xyz * 2.0 - 1.0);
	vec4 coord = s_light_projection * vec4(position, 1.0);
	coord.xyz /= coord.w;
	// Only what lies in front of the light and inside its frustum is lit.
	vec3 inside = step(vec3(0.0), coord.xyz) * step(coord.xyz, vec3(1.0));
	float frustum = inside.x * inside.y * inside.z * step(0.0, coord.w);
	vec3 direction = s_light_position - position;
	vec3 scaled = direction * s_light_iradius.x * s_light_iradius.w;
	float falloff = clamp(1.0 - dot(scaled, scaled), 0.0, 1.0) * frustum;
	vec3 l = normalize(direction);
	vec3 view = normalize(-position);
	float diffuse = max(dot(normal, l), 0.0) * s_material_shading.x;
	float specular = pow(max(dot(reflect(-l, normal), view), 0.0), s_material_shading.z) * s_material_shading.y;
	vec3 albedo = texture(s_texture_1, s_texcoord_0).rgb;
	vec3 light = s_light_color.rgb * texture(s_texture_3, coord.xy).rgb * texture(s_texture_4, coord.xy).rgb * falloff;
	#ifdef SHADOW
		light *= shadow(position);
	#endif
	s_frag_color = vec4((albedo * diffuse + specular) * light, 0.0);
}
