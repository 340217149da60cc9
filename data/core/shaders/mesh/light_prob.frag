/* The light probes around a mesh surface added over it: the probes' second-order lighting
 * coefficients, blended for this surface, evaluated at its world normal on the surface colour.
 * With DIFFUSE the surface colour is the material's diffuse texture, else white; its alpha is
 * the pass's alpha.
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

uniform mat4 s_imodelview;
uniform vec4 s_light_environment[9];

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

// The light along the world direction d, from the coefficients.
vec3 environmentLight(vec3 d) {
	float basis[9] = float[9](0.282095, 0.488603 * d.y, 0.488603 * d.z, 0.488603 * d.x,
		1.092548 * d.x * d.y, 1.092548 * d.y * d.z, 0.315392 * (3.0 * d.z * d.z - 1.0),
		1.092548 * d.x * d.z, 0.546274 * (d.x * d.x - d.y * d.y));
	vec3 light = vec3(0.0);
	for (int k = 0; k < 9; k++)
		light += s_light_environment[k].rgb * basis[k];
	return max(light, vec3(0.0));
}

void main() {
	vec3 world_normal = normalize(mat3(s_imodelview) * normalize(s_texcoord_2));
	vec4 albedo = surfaceColor();
	s_frag_color = vec4(albedo.rgb * environmentLight(world_normal), albedo.a);
}
