/* Mesh surfaces in the ambient pass, for Direct3D, as mesh/ambient.frag: the ambient light (the
 * render's colour, the environment's light under USE_ENVIRONMENT, the light map under LIGHTMAP)
 * on the surface colour; with OPAQUE the deferred occlusion and lights' buffer at the pixel
 * (SHOW_OCCLUSION: the occlusion alone, in grey); with REFLECTION or FRESNEL the reflected view's
 * cube or environment, weighed by Fresnel's term under FRESNEL.
 *
 * s_texture_0: diffuse; s_texture_1: deferred ambient occlusion; s_texture_2: deferred light (a
 * terrain's elsewhere, common/units.hlsl);
 * s_texture_3: reflection (cube, world axes); s_texture_7: light map.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/surface.hlsl>
#include <core/shaders/hlsl/common/environment.hlsl>

#ifdef OPAQUE
	#include <core/shaders/hlsl/common/deferred.hlsl>
	#include <core/shaders/hlsl/common/units.hlsl>
	TEXTURE_2D(DEFERRED_OCCLUSION_UNIT);
	TEXTURE_2D(DEFERRED_LIGHT_UNIT);
	float4 s_viewport;
	float2 s_material_deferred;
#endif
#ifdef REFLECTION
	TEXTURE_CUBE(3);
#endif
#ifdef FRESNEL
	float3 s_material_fresnel;
#endif

float4 s_ambient_color;

// What the surface reflects along the camera-space direction.
float3 reflection(float3 direction) {
	float3 world = mul((float3x3)s_imodelview, direction);
	#ifdef REFLECTION
		return SAMPLE_CUBE(3, world).rgb;
	#else
		return environmentLight(world);
	#endif
}

float4 main(SurfaceVaryings input) : SV_TARGET {
	float4 albedo = surfaceColor(input);
	float3 normal = surfaceNormal(input);
	float3 ambient = s_ambient_color.rgb + environmentLight(mul((float3x3)s_imodelview, normal));
	float3 color = 0.0;
	#ifdef OPAQUE
		float2 screen = PIXEL_CENTER(input.position) * s_viewport.zw;
		float occlusion = SAMPLE_2D(DEFERRED_OCCLUSION_UNIT, screen).r;
		#ifdef SHOW_OCCLUSION
			return float4(occlusion, occlusion, occlusion, albedo.a);
		#endif
		ambient *= occlusion;
		color += deferredLightDecode(SAMPLE_2D(DEFERRED_LIGHT_UNIT, screen), albedo.rgb, s_material_deferred);
	#endif
	#ifdef LIGHTMAP
		// The surface programs bend no normal, so the light map is read along the surface's own.
		ambient += surfaceLightMap(input, float3(0.0, 0.0, 1.0));
	#endif
	color += albedo.rgb * ambient;
	#if defined(REFLECTION) || defined(FRESNEL)
		float3 view = normalize(input.s_texcoord_1);
		float3 reflected = reflection(reflect(view, normal));
		#ifdef FRESNEL
			float facing = 1.0 - max(dot(normal, -view), 0.0);
			reflected *= s_material_fresnel.x + s_material_fresnel.y * pow(facing, s_material_fresnel.z);
		#endif
		color += reflected;
	#endif
	return float4(color, albedo.a);
}

#endif
