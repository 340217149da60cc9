/* A world light added over mesh surfaces, as the deferred world light adds it: parallel light
 * along its direction, with no falloff, by Lambert's and Phong's terms. With SHADOW its split
 * shadow map darkens what it hides towards the shadow ambient; the four splits share one
 * atlas, a quadrant each, and a point takes the first split whose quadrant holds it. With
 * DIFFUSE the surface colour is the material's diffuse texture, else white; its alpha is the
 * pass's alpha.
 *
 * With FADE the alpha is scaled by the fade the vertex stage gives in s_texcoord_0.w, so that
 * a blended surface fades out with distance.
 * With DECAL the surface is a decal piece's, drawn by decal/decal.vert: its coordinates are
 * projected, and its alpha fades with the depth along the projection and with the piece's age.
 *
 * s_texture_0: diffuse; s_texture_2: translucent colour; s_texture_3: shadow depth.
 */

##version 150

#ifdef DIFFUSE
	uniform sampler2D s_texture_0;
#endif
uniform sampler2D s_texture_2;

uniform vec3 s_light_direction;
uniform vec4 s_light_color;
uniform vec3 s_material_shading;

#ifdef SHADOW
	uniform sampler2D s_texture_3;
	uniform vec4 s_light_shadow_iradius;
	uniform vec3 s_light_shadow_depth_bias;
	uniform mat4 s_light_shadow_projections[4];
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

// Where the point falls in the atlas; outside every split it is lit and has no colour filter.
vec3 atlasCoord(vec3 position) {
	#ifdef SHADOW
		const vec2 corners[4] = vec2[4](vec2(0.0, 0.0), vec2(0.5, 0.0), vec2(0.0, 0.5), vec2(0.5, 0.5));
		for (int i = 0; i < 4; i++) {
			vec4 coord = s_light_shadow_projections[i] * vec4(position, 1.0);
			coord.xyz /= coord.w;
			vec2 quadrant = coord.xy - corners[i];
			if (all(greaterThanEqual(quadrant, vec2(0.0))) && all(lessThanEqual(quadrant, vec2(0.5))) &&
				coord.z <= 1.0)
				return coord.xyz;
		}
	#endif
	return vec3(-1.0);
}

void main() {
	vec3 position = s_texcoord_1;
	vec3 normal = normalize(s_texcoord_2);
	vec3 l = normalize(s_light_direction);
	vec3 view = normalize(-position);
	float diffuse = max(dot(normal, l), 0.0) * s_material_shading.x;
	float specular = pow(max(dot(reflect(-l, normal), view), 0.0), s_material_shading.z) * s_material_shading.y;
	vec4 albedo = surfaceColor();
	vec3 light = s_light_color.rgb;
	vec3 coord = atlasCoord(position);
	if (coord.x >= 0.0) {
		light *= texture(s_texture_2, coord.xy).rgb;
		#ifdef SHADOW
			float lit = step(coord.z - s_light_shadow_depth_bias.x, texture(s_texture_3, coord.xy).r);
			light *= mix(s_light_shadow_iradius.y, 1.0, lit);
		#endif
	}
	s_frag_color = vec4((albedo.rgb * diffuse + specular) * light, albedo.a);
}
