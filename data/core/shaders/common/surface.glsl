/* What the mesh fragment programs share: the inputs that mesh/mesh.vert (and the vertex
 * programs of the other objects and of decal pieces) give, and the surface colour.
 *
 * s_texcoord_0: texture coordinates, the first set in xy, the second in zw (decal pieces: s, t,
 * the fade, q; a blended surface may carry its distance fade in w); s_texcoord_1: camera-space
 * position; s_texcoord_2: camera-space normal; with ANISOTROPY s_texcoord_3: camera-space tangent
 * with its handedness in w. s_imodelview carries camera space to world space.
 *
 * The vertex stages give the normal and the tangent at unit length at each vertex. Between
 * vertices whose directions differ they interpolate shorter: with USE_NORMALIZATION each pixel
 * makes its basis unit length again (and the tangent square to the normal), without it the
 * basis is taken as it interpolates, which saves the work where the vertices' directions differ
 * little.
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
 * - LIGHTMAP: the light baked into the light map on unit 7 at the second texture coordinates is
 *   added to the ambient light. The map holds four tiles of the coordinates' square, each half
 *   its width and height: the light along the surface's normal at (0, 0), along the directions
 *   b0 = 0.816496 T + 0.57735 N at (1/2, 0), b1 = -0.408248 T + 0.707106 B + 0.57735 N at
 *   (0, 1/2) and b2 = -0.408248 T - 0.707106 B + 0.57735 N at (1/2, 1/2) in the texture's axes
 *   (tangent, binormal, normal). Under USE_DIRECTIONAL_LIGHTMAPS the light comes from the three
 *   directional tiles instead, each weighed by the squared cosine between its direction and
 *   the pixel's normal in those axes, the weights summing to 1.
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
#ifdef LIGHTMAP
	uniform sampler2D s_texture_7;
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
	#ifdef USE_NORMALIZATION
		return normalize(s_texcoord_2);
	#else
		return s_texcoord_2;
	#endif
}

#ifdef ANISOTROPY
	in vec4 s_texcoord_3;

	// The texture's axes on the surface, the tangent and the binormal, in camera space.
	mat2x3 surfaceTangents() {
		vec3 normal = surfaceNormal();
		vec3 tangent = s_texcoord_3.xyz;
		#ifdef USE_NORMALIZATION
			tangent = normalize(tangent - normal * dot(normal, tangent));
		#endif
		return mat2x3(tangent, cross(normal, tangent) * s_texcoord_3.w);
	}
#endif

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

#ifdef LIGHTMAP
	// The baked light of the normal given in the texture's axes (0, 0, 1: the surface's own).
	vec3 surfaceLightMap(vec3 normal) {
		// Kept half a texel inside the tile, so that filtering never reads the next tile.
		vec2 inside = 0.5 / vec2(textureSize(s_texture_7, 0));
		vec2 texcoord = clamp(s_texcoord_0.zw * 0.5, inside, 0.5 - inside);
		#ifdef USE_DIRECTIONAL_LIGHTMAPS
			vec3 weights = vec3(dot(normal, vec3(0.816496, 0.0, 0.57735)),
				dot(normal, vec3(-0.408248, 0.707106, 0.57735)),
				dot(normal, vec3(-0.408248, -0.707106, 0.57735)));
			weights = max(weights, 0.0);
			weights *= weights;
			weights /= max(weights.x + weights.y + weights.z, 1e-6);
			return texture(s_texture_7, texcoord + vec2(0.5, 0.0)).rgb * weights.x +
				texture(s_texture_7, texcoord + vec2(0.0, 0.5)).rgb * weights.y +
				texture(s_texture_7, texcoord + vec2(0.5, 0.5)).rgb * weights.z;
		#else
			return texture(s_texture_7, texcoord).rgb;
		#endif
	}
#endif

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
