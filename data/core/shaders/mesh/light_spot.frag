/* Up to four point lights of one batch added over mesh surfaces, as the deferred spot lights
 * add them: each fades as 1 - (d / r)^2 / attenuation to zero at its radius, with d its
 * distance, by Lambert's and Phong's terms. Unused slots come black with radius 1, so they add
 * nothing and need no branch. With DIFFUSE the surface colour is the material's diffuse
 * texture, else white; its alpha is the pass's alpha.
 *
 * With FADE the alpha is scaled by the fade the vertex stage gives in s_texcoord_0.w, so that
 * a blended surface fades out with distance.
 * With DECAL the surface is a decal piece's, drawn by decal/decal.vert: its coordinates are
 * projected, and its alpha fades with the depth along the projection and with the piece's age.
 *
 * s_texture_0: diffuse.
 */

##version 150

#ifdef DIFFUSE
	uniform sampler2D s_texture_0;
#endif

uniform vec4 s_light_positions[4];
uniform vec4 s_light_colors[4];
uniform vec4 s_light_iradiuses;
uniform vec4 s_material_shadings[4];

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

void main() {
	vec3 position = s_texcoord_1;
	vec3 normal = normalize(s_texcoord_2);
	vec3 view = normalize(-position);
	vec4 albedo = surfaceColor();
	vec3 color = vec3(0.0);
	for (int i = 0; i < 4; i++) {
		vec3 direction = s_light_positions[i].xyz - position;
		vec3 scaled = direction * s_light_iradiuses[i];
		float falloff = clamp(1.0 - dot(scaled, scaled), 0.0, 1.0);
		vec3 l = normalize(direction);
		vec3 shading = s_material_shadings[i].xyz;
		float diffuse = max(dot(normal, l), 0.0) * shading.x;
		float specular = pow(max(dot(reflect(-l, normal), view), 0.0), shading.z) * shading.y;
		color += (albedo.rgb * diffuse + specular) * s_light_colors[i].rgb * falloff;
	}
	s_frag_color = vec4(color, albedo.a);
}
