/* A projected light added over mesh surfaces, as the deferred projected light adds it: its
 * image is thrown through the light's frustum and fades with distance as
 * 1 - (d / r)^2 / attenuation, by Lambert's and Phong's terms. With SHADOW its shadow map
 * darkens what it hides towards the shadow ambient. With DIFFUSE the surface colour is the
 * material's diffuse texture, else white; its alpha is the pass's alpha.
 *
 * The light's projection and its shadow projection carry camera space to their texture space,
 * the shadow map's depth in z.
 *
 * With FADE the alpha is scaled by the fade the vertex stage gives in s_texcoord_0.w, so that
 * a blended surface fades out with distance.
 * With DECAL the surface is a decal piece's, drawn by decal/decal.vert: its coordinates are
 * projected, and its alpha fades with the depth along the projection and with the piece's age.
 *
 * s_texture_0: diffuse; s_texture_1: light image; s_texture_2: translucent colour;
 * s_texture_3: shadow depth.
 */

##version 150

#ifdef DIFFUSE
	uniform sampler2D s_texture_0;
#endif
uniform sampler2D s_texture_1;
uniform sampler2D s_texture_2;

uniform vec3 s_light_position;
uniform vec4 s_light_color;
uniform vec4 s_light_iradius;
uniform mat4 s_light_projection;
uniform vec3 s_material_shading;

#ifdef SHADOW
	uniform sampler2D s_texture_3;
	uniform vec4 s_light_shadow_iradius;
	uniform vec3 s_light_shadow_depth_bias;
	uniform mat4 s_light_shadow_projection;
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
	// 1 where the light sees the point, the shadow ambient where something hides it.
	float shadow(vec3 position) {
		vec4 coord = s_light_shadow_projection * vec4(position, 1.0);
		coord.xyz /= coord.w;
		float stored = texture(s_texture_3, coord.xy).r;
		float lit = step(coord.z - s_light_shadow_depth_bias.x, stored);
		return mix(s_light_shadow_iradius.y, 1.0, lit);
	}
#endif

void main() {
	vec3 position = s_texcoord_1;
	vec3 normal = normalize(s_texcoord_2);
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
	vec4 albedo = surfaceColor();
	vec3 light = s_light_color.rgb * texture(s_texture_1, coord.xy).rgb * texture(s_texture_2, coord.xy).rgb * falloff;
	#ifdef SHADOW
		light *= shadow(position);
	#endif
	s_frag_color = vec4((albedo.rgb * diffuse + specular) * light, albedo.a);
}
