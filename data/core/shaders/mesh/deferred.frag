/* Mesh surfaces into the deferred buffers, as the deferred lights and the screen-space passes
 * read them: the linear depth over the far clip distance, the surface colour in rgb with no
 * glow in alpha, and the camera-space normal packed into 0 to 1.
 *
 * With DIFFUSE the surface colour is the material's diffuse texture, else white. With EMISSION
 * the surface glows: the colour's alpha carries "glow_scale", which the glow pass multiplies the
 * lit screen by.
 *
 * With DECAL the surface is a decal piece's, drawn by decal/decal.vert: its coordinates are
 * projected. The deferred pass does not blend, so the piece's alpha plays no part here.
 *
 * s_texture_0: diffuse.
 */

##version 150

#ifdef DIFFUSE
	uniform sampler2D s_texture_0;
#endif

uniform vec4 s_depth_range;

#ifdef EMISSION
	uniform vec4 glow_scale;
#endif

in vec4 s_texcoord_0;
in vec3 s_texcoord_1;
in vec3 s_texcoord_2;

out vec4 s_frag_data_0;
out vec4 s_frag_data_1;
out vec4 s_frag_data_2;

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
	return color;
}

void main() {
	s_frag_data_0 = vec4(-s_texcoord_1.z / s_depth_range.y);
	#ifdef EMISSION
		s_frag_data_1 = vec4(surfaceColor().rgb, glow_scale.x);
	#else
		s_frag_data_1 = vec4(surfaceColor().rgb, 0.0);
	#endif
	s_frag_data_2 = vec4(normalize(s_texcoord_2) * 0.5 + 0.5, 1.0);
}
