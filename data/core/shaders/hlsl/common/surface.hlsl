/* What the mesh fragment programs share, for Direct3D, as common/surface.glsl tells: the
 * inputs of the surface vertex programs (common/varyings.hlsl) and the surface colour. Textures
 * take the slots of their units in either back end's form (common/textures.hlsl).
 *
 * The screen-space reads (the alpha-fade noise) go by the pixel's SV_Position, which counts rows
 * from the top as Direct3D's targets and textures do.
 */

#include <core/shaders/hlsl/common/textures.hlsl>
#include <core/shaders/hlsl/common/varyings.hlsl>

#ifdef DIFFUSE
	TEXTURE_2D(0);
#endif
#if defined(PARALLAX) && defined(USE_PARALLAX)
	#define SURFACE_PARALLAX
	TEXTURE_2D(4);
	float4 parallax_scale;
#endif
#ifdef DETAIL
	TEXTURE_2D(5);
	float3 s_material_detail;
#endif
#ifdef LIGHTMAP
	TEXTURE_2D(7);
#endif
#if defined(ALPHA_FADE) && defined(USE_ALPHA_FADE)
	#define SURFACE_ALPHA_FADE
	TEXTURE_2D(6);
	float4 s_surface_distances;
	float4 s_surface_bound_sphere;
#endif

float4x4 s_imodelview;

float3 surfaceNormal(SurfaceVaryings input) {
	#ifdef USE_NORMALIZATION
		return normalize(input.s_texcoord_2);
	#else
		return input.s_texcoord_2;
	#endif
}

#ifdef ANISOTROPY
	// The texture's axes on the surface, the tangent and the binormal, in camera space, a row
	// each.
	float2x3 surfaceTangents(SurfaceVaryings input) {
		float3 normal = surfaceNormal(input);
		float3 tangent = input.s_texcoord_3.xyz;
		#ifdef USE_NORMALIZATION
			tangent = normalize(tangent - normal * dot(normal, tangent));
		#endif
		return float2x3(tangent, cross(normal, tangent) * input.s_texcoord_3.w);
	}
#endif

#ifdef SURFACE_PARALLAX
	// How far the first texture coordinates move, and the height that moves them.
	float3 surfaceParallax(SurfaceVaryings input) {
		float3 position = input.s_texcoord_1;
		float3 normal = surfaceNormal(input);
		float2 texcoord = input.s_texcoord_0.xy;
		float height = SAMPLE_2D(4, texcoord).r * parallax_scale.x;
		// The gradients of the coordinates along the surface: g . dp gives their change over a
		// camera-space step dp across it. Rows go down the screen here, which turns dp2 and
		// duv2 alike and so leaves the gradients as they are.
		float3 dp1 = ddx(position);
		float3 dp2 = ddy(position);
		float2 duv1 = ddx(texcoord);
		float2 duv2 = ddy(texcoord);
		float3 across2 = cross(dp2, normal);
		float3 across1 = cross(normal, dp1);
		float area = dot(dp1, across2);
		if (abs(area) < 1e-20)
			return 0.0;
		float3 gu = (across2 * duv1.x + across1 * duv2.x) / area;
		float3 gv = (across2 * duv1.y + across1 * duv2.y) / area;
		float3 view = normalize(-position);
		float3 step = view * (height / max(dot(normal, view), 0.05));
		return float3(dot(gu, step), dot(gv, step), height);
	}
#endif

float2 surfaceTexcoord(SurfaceVaryings input) {
	#ifdef SURFACE_PARALLAX
		return input.s_texcoord_0.xy + surfaceParallax(input).xy;
	#else
		return input.s_texcoord_0.xy;
	#endif
}

#ifdef LIGHTMAP
	// The baked light of the normal given in the texture's axes (0, 0, 1: the surface's own).
	float3 surfaceLightMap(SurfaceVaryings input, float3 normal) {
		// Kept half a texel inside the tile, so that filtering never reads the next tile.
		uint width, height;
		s_texture_7.GetDimensions(width, height);
		float2 inside = 0.5 / float2(width, height);
		float2 texcoord = clamp(input.s_texcoord_0.zw * 0.5, inside, 0.5 - inside);
		#ifdef USE_DIRECTIONAL_LIGHTMAPS
			float3 weights = float3(dot(normal, float3(0.816496, 0.0, 0.57735)),
				dot(normal, float3(-0.408248, 0.707106, 0.57735)),
				dot(normal, float3(-0.408248, -0.707106, 0.57735)));
			weights = max(weights, 0.0);
			weights *= weights;
			weights /= max(weights.x + weights.y + weights.z, 1e-6);
			return SAMPLE_2D(7, texcoord + float2(0.5, 0.0)).rgb * weights.x +
				SAMPLE_2D(7, texcoord + float2(0.0, 0.5)).rgb * weights.y +
				SAMPLE_2D(7, texcoord + float2(0.5, 0.5)).rgb * weights.z;
		#else
			return SAMPLE_2D(7, texcoord).rgb;
		#endif
	}
#endif

#ifdef SURFACE_ALPHA_FADE
	float surfaceFadeFactor() {
		// The camera's place: the last column, taken row by row.
		float3 camera = float3(s_imodelview[0].w, s_imodelview[1].w, s_imodelview[2].w);
		float distance = length(s_surface_bound_sphere.xyz - camera) - s_surface_bound_sphere.w;
		float fade_in = saturate((distance - s_surface_distances.x) * s_surface_distances.z);
		float fade_out = saturate(1.0 - (distance - s_surface_distances.y) * s_surface_distances.w);
		return fade_in * fade_out;
	}
#endif

float4 surfaceColor(SurfaceVaryings input) {
	#ifdef SURFACE_ALPHA_FADE
		if (SAMPLE_2D(6, PIXEL_CENTER(input.position) / 64.0).r >= surfaceFadeFactor())
			discard;
	#endif
	#ifdef DIFFUSE
		#ifdef DECAL
			float4 color = SAMPLE_2D(0, input.s_texcoord_0.xy / input.s_texcoord_0.w);
		#else
			float4 color = SAMPLE_2D(0, surfaceTexcoord(input));
		#endif
	#else
		float4 color = 1.0;
	#endif
	#ifdef DETAIL
		float4 detail = SAMPLE_2D(5, input.s_texcoord_0.zw);
		color.rgb *= 1.0 + (2.0 * detail.rgb - 1.0) * (detail.a * s_material_detail.x);
	#endif
	#ifdef DECAL
		color.a *= saturate(input.s_texcoord_0.z);
	#endif
	#ifdef FADE
		color.a *= input.s_texcoord_0.w;
	#endif
	return color;
}
