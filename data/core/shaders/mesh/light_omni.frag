/* An omni light added over mesh surfaces, as the deferred omni light adds it: an ellipsoid of
 * radii r around the light, in the light's own axes, fading as 1 - |d / r|^2 / attenuation,
 * with Lambert's and Phong's terms. With SHADOW its cube shadow map darkens what it hides
 * towards the shadow ambient. With DIFFUSE the surface colour is the material's diffuse
 * texture, else white; its alpha is the pass's alpha.
 *
 * The shadow cube stores perspective depth in world axes around the shadow origin; the depth
 * range (a, b) turns a stored value s back into the distance 1 / ((b - s) * a).
 *
 * With FADE the alpha is scaled by the fade the vertex stage gives in s_texcoord_0.w, so that
 * a blended surface fades out with distance.
 * With DECAL the surface is a decal piece's, drawn by decal/decal.vert: its coordinates are
 * projected, and its alpha fades with the depth along the projection and with the piece's age.
 *
 * s_texture_0: diffuse; s_texture_1: light image (cube); s_texture_2: translucent colour
 * (cube); s_texture_3: shadow depth (cube).
 */

##version 150

#ifdef DIFFUSE
	uniform sampler2D s_texture_0;
#endif
uniform samplerCube s_texture_1;
uniform samplerCube s_texture_2;

uniform mat4 s_imodelview;
uniform vec3 s_light_position;
uniform vec4 s_light_color;
uniform vec4 s_light_iradius;
uniform mat4 s_light_transform;
uniform vec3 s_material_shading;

#ifdef SHADOW
	uniform samplerCube s_texture_3;
	uniform vec3 s_light_shadow_offset;
	uniform vec4 s_light_shadow_iradius;
	uniform vec3 s_light_shadow_depth_bias;
	uniform vec2 s_light_shadow_depth_range;
#endif

in vec4 s_texcoord_0;
in vec3 s_texcoord_1;
in vec3 s_texcoord_2;

out vec4 s_frag_color;

vec4 surfaceColor() {
	#ifdef DIFFUSE
		#ifdef DECAL
			vec4 color = texture(s_texture_0, s_texcoord_0.xy / s_texcoord_0.w);
		#else
			vec4 color = texture(s_texture_0, s_texcoord_0.xy);
		#endif
	#else
		vec4 color = vec4(1.0);
	#endif
	#ifdef DECAL
		color.a *= clamp(s_texcoord_0.z, 0.0, 1.0);
	#endif
	#ifdef FADE
		color.a *= s_texcoord_0.w;
	#endif
	return color;
}

#ifdef SHADOW
	// 1 where the shadow origin sees the point, the shadow ambient where something hides it.
	float shadow(vec3 position) {
		vec3 direction = mat3(s_imodelview) * (position - s_light_shadow_offset);
		vec3 size = abs(direction);
		float distance = max(size.x, max(size.y, size.z));
		float stored = texture(s_texture_3, direction).r;
		float occluder = 1.0 / max((s_light_shadow_depth_range.y - stored) * s_light_shadow_depth_range.x, 1e-6);
		float bias = s_light_shadow_depth_bias.x / s_light_shadow_iradius.x;
		float lit = step(distance - bias, occluder);
		return mix(s_light_shadow_iradius.y, 1.0, lit);
	}
#endif

void main() {
	vec3 position = s_texcoord_1;
	vec3 normal = normalize(s_texcoord_2);
	vec3 direction = s_light_position - position;
	vec3 local = transpose(mat3(s_light_transform)) * -direction;
	vec3 scaled = local * s_light_iradius.xyz * s_light_iradius.w;
	float falloff = clamp(1.0 - dot(scaled, scaled), 0.0, 1.0);
	vec3 l = normalize(direction);
	vec3 view = normalize(-position);
	float diffuse = max(dot(normal, l), 0.0) * s_material_shading.x;
	float specular = pow(max(dot(reflect(-l, normal), view), 0.0), s_material_shading.z) * s_material_shading.y;
	vec4 albedo = surfaceColor();
	vec3 world = mat3(s_imodelview) * -direction;
	vec3 light = s_light_color.rgb * texture(s_texture_1, world).rgb * texture(s_texture_2, world).rgb * falloff;
	#ifdef SHADOW
		light *= shadow(position);
	#endif
	s_frag_color = vec4((albedo.rgb * diffuse + specular) * light, albedo.a);
}
