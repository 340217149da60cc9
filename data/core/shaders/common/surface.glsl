/* What the mesh fragment programs share: the inputs that mesh/mesh.vert (and the vertex
 * programs of the other objects and of decal pieces) give, and the surface colour.
 *
 * s_texcoord_0: texture coordinates (decal pieces: s, t, the fade, q; a blended surface may
 * carry its distance fade in w); s_texcoord_1: camera-space position; s_texcoord_2:
 * camera-space normal.
 *
 * With DIFFUSE the surface colour is the material's diffuse texture on unit 0, else white; its
 * alpha is the pass's alpha. With DECAL the surface is a decal piece's: its coordinates are
 * projected, and its alpha fades with the depth along the projection and with the piece's age.
 * With FADE the alpha is scaled by the fade in s_texcoord_0.w, so that a blended surface fades
 * out with distance.
 */

#ifdef DIFFUSE
	uniform sampler2D s_texture_0;
#endif

in vec4 s_texcoord_0;
in vec3 s_texcoord_1;
in vec3 s_texcoord_2;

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
