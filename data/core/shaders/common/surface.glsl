/* What the mesh fragment programs share: the inputs that mesh/mesh.vert (and the vertex
 * programs of the other objects and of decal pieces) give, and the surface colour.
 *
 * s_texcoord_0: texture coordinates, the first set in xy, the second in zw (decal pieces: s, t,
 * the fade, q; a blended surface may carry its distance fade in w); s_texcoord_1: camera-space
 * position; s_texcoord_2: camera-space normal. s_imodelview carries camera space to world space.
 *
 * With DIFFUSE the surface colour is the material's diffuse texture on unit 0, else white; its
 * alpha is the pass's alpha. With DECAL the surface is a decal piece's: its coordinates are
 * projected, and its alpha fades with the depth along the projection and with the piece's age.
 * With FADE the alpha is scaled by the fade in s_texcoord_0.w, so that a blended surface fades
 * out with distance.
 *
 * Material switches, each compiled only where the material defines it:
 * - PARALLAX, under USE_PARALLAX: the height map on unit 4 (red, 0 to 1) raises the surface by
 *   "parallax_scale" times the height, in the units of the camera space, so the first texture
 *   coordinates move along the view by that height times the tangent of the view's angle to the
 *   normal, through the texture's own axes on the surface (from the screen-space derivatives of
 *   the coordinates and the position).
 * - DETAIL: the detail texture on unit 5, at the second texture coordinates, blends over the
 *   surface colour by its alpha, its mask, times s_material_detail.x ("detail_diffuse"): a
 *   detail texel d makes the colour c into c (1 + (2 d - 1) mask detail_diffuse), grey leaving
 *   it alone.
 * - ALPHA_FADE, under USE_ALPHA_FADE (the material's alpha-fade variant, which a surface takes
 *   while it fades in or out with distance): the surface keeps the pixels where the render's
 *   alpha-fade noise (unit 6, 64 x 64, repeated over the screen) lies below its fade factor and
 *   drops the others, in every pass alike. The factor is the surface's: from its bound sphere's
 *   distance to the camera, 0 to 1 over the minimum fade distance from the minimum visible
 *   distance on, 1 to 0 over the maximum fade distance from the maximum visible distance on
 *   (s_surface_distances: the two visible distances and the fade distances' inverses).
 */

#ifdef DIFFUSE
	uniform sampler2D s_texture_0;
#endif
#if defined(PARALLAX) && defined(USE_PARALLAX)
	#define SURFACE_PARALLAX
	uniform sampler2D s_texture_4;
	uniform vec4 parallax_scale;
#endif
#ifdef DETAIL
	uniform sampler2D s_texture_5;
	uniform vec3 s_material_detail;
#endif
#if defined(ALPHA_FADE) && defined(USE_ALPHA_FADE)
	#define SURFACE_ALPHA_FADE
	uniform sampler2D s_texture_6;
	uniform vec4 s_surface_distances;
	uniform vec4 s_surface_bound_sphere;
#endif

uniform mat4 s_imodelview;

in vec4 s_texcoord_0;
in vec3 s_texcoord_1;
in vec3 s_texcoord_2;

vec3 surfaceNormal() {
	return normalize(s_texcoord_2);
}

#ifdef SURFACE_PARALLAX
	// How far the first texture coordinates move, and the height that moves them.
	vec3 surfaceParallax() {
		vec3 position = s_texcoord_1;
		vec3 normal = surfaceNormal();
		vec2 texcoord = s_texcoord_0.xy;
		float height = texture(s_texture_4, texcoord).r * parallax_scale.x;
		// The gradients of the coordinates along the surface: g . dp gives their change over a
		// camera-space step dp across it.
		vec3 dp1 = dFdx(position);
		vec3 dp2 = dFdy(position);
		vec2 duv1 = dFdx(texcoord);
		vec2 duv2 = dFdy(texcoord);
		vec3 across2 = cross(dp2, normal);
		vec3 across1 = cross(normal, dp1);
		float area = dot(dp1, across2);
		if (abs(area) < 1e-20)
			return vec3(0.0);
		vec3 gu = (across2 * duv1.x + across1 * duv2.x) / area;
		vec3 gv = (across2 * duv1.y + across1 * duv2.y) / area;
		vec3 view = normalize(-position);
		vec3 step = view * (height / max(dot(normal, view), 0.05));
		return vec3(dot(gu, step), dot(gv, step), height);
	}
#endif

vec2 surfaceTexcoord() {
	#ifdef SURFACE_PARALLAX
		return s_texcoord_0.xy + surfaceParallax().xy;
	#else
		return s_texcoord_0.xy;
	#endif
}

#ifdef SURFACE_ALPHA_FADE
	float surfaceFadeFactor() {
		float distance = length(s_surface_bound_sphere.xyz - s_imodelview[3].xyz) - s_surface_bound_sphere.w;
		float fade_in = clamp((distance - s_surface_distances.x) * s_surface_distances.z, 0.0, 1.0);
		float fade_out = clamp(1.0 - (distance - s_surface_distances.y) * s_surface_distances.w, 0.0, 1.0);
		return fade_in * fade_out;
	}
#endif

vec4 surfaceColor() {
	#ifdef SURFACE_ALPHA_FADE
		if (texture(s_texture_6, gl_FragCoord.xy / 64.0).r >= surfaceFadeFactor())
			discard;
	#endif
	#ifdef DIFFUSE
		#ifdef DECAL
			vec4 color = texture(s_texture_0, s_texcoord_0.xy / s_texcoord_0.w);
		#else
			vec4 color = texture(s_texture_0, surfaceTexcoord());
		#endif
	#else
		vec4 color = vec4(1.0);
	#endif
	#ifdef DETAIL
		vec4 detail = texture(s_texture_5, s_texcoord_0.zw);
		color.rgb *= 1.0 + (2.0 * detail.rgb - 1.0) * (detail.a * s_material_detail.x);
	#endif
	#ifdef DECAL
		color.a *= clamp(s_texcoord_0.z, 0.0, 1.0);
	#endif
	#ifdef FADE
		color.a *= s_texcoord_0.w;
	#endif
	return color;
}
