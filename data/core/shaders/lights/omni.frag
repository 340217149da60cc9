/* An omni light added over the deferred buffers: an ellipsoid of radii r around the light, in
 * the light's own axes, fading as 1 - |d / r|^2 / attenuation. With SHADOW its cube shadow map
 * darkens what it hides towards the shadow ambient.
 *
 * The depth buffer holds the linear depth over the far clip distance, the normal buffer the
 * camera-space normal packed into 0 to 1. "projection" is (P0, P5, P8, P9) of the projection.
 * The shadow cube stores perspective depth in world axes around the shadow origin; the depth
 * range (a, b) turns a stored value s back into the distance 1 / ((b - s) * a).
 *
 * s_texture_0: depth; s_texture_1: colour; s_texture_2: normal; s_texture_3: light image (cube);
 * s_texture_4: translucent colour (cube); s_texture_5: shadow depth (cube).
 */

##version 150

uniform sampler2D s_texture_0;
uniform sampler2D s_texture_1;
uniform sampler2D s_texture_2;
uniform samplerCube s_texture_3;
uniform samplerCube s_texture_4;
uniform samplerCube s_texture_5;

uniform vec4 projection;
uniform vec4 s_depth_range;
uniform mat4 s_imodelview;
uniform vec3 s_light_position;
uniform vec4 s_light_color;
uniform vec4 s_light_iradius;
uniform mat4 s_light_transform;
uniform vec3 s_material_shading;

#ifdef SHADOW
	uniform vec3 s_light_shadow_offset;
	uniform vec4 s_light_shadow_iradius;
	uniform vec3 s_light_shadow_depth_bias;
	uniform vec2 s_light_shadow_depth_range;
#endif

in vec2 s_texcoord_0;

out vec4 s_frag_color;

#ifdef SHADOW
	// 1 where the shadow origin sees the point, the shadow ambient where something hides it.
	float shadow(vec3 position) {
		vec3 direction = mat3(s_imodelview) * (position - s_light_shadow_offset);
		vec3 size = abs(direction);
		float distance = max(size.x, max(size.y, size.z));
		float stored = texture(s_texture_5, direction).r;
		float occluder = 1.0 / max((s_light_shadow_depth_range.y - stored) * s_light_shadow_depth_range.x, 1e-6);
		float bias = s_light_shadow_depth_bias.x / s_light_shadow_iradius.x;
		float lit = step(distance - bias, occluder);
		return mix(s_light_shadow_iradius.y, 1.0, lit);
	}
#endif

void main() {
	float depth = texture(s_texture_0, s_texcoord_0).r * s_depth_range.y;
	vec2 ndc = s_texcoord_0 * 2.0 - 1.0;
	vec3 position = vec3((ndc + projection.zw) / projection.xy, -1.0) * depth;
	vec3 normal = normalize(texture(s_texture_2, s_texcoord_0).xyz * 2.0 - 1.0);
	vec3 direction = s_light_position - position;
	vec3 local = transpose(mat3(s_light_transform)) * -direction;
	vec3 scaled = local * s_light_iradius.xyz * s_light_iradius.w;
	float falloff = clamp(1.0 - dot(scaled, scaled), 0.0, 1.0);
	vec3 l = normalize(direction);
	vec3 view = normalize(-position);
	float diffuse = max(dot(normal, l), 0.0) * s_material_shading.x;
	float specular = pow(max(dot(reflect(-l, normal), view), 0.0), s_material_shading.z) * s_material_shading.y;
	vec3 albedo = texture(s_texture_1, s_texcoord_0).rgb;
	vec3 world = mat3(s_imodelview) * -direction;
	vec3 light = s_light_color.rgb * texture(s_texture_3, world).rgb * texture(s_texture_4, world).rgb * falloff;
	#ifdef SHADOW
		light *= shadow(position);
	#endif
	s_frag_color = vec4((albedo * diffuse + specular) * light, 0.0);
}
