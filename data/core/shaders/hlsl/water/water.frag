/* The colour of water, for Direct3D, as water/water.frag: the surface in the ambient light and
 * the environment's (USE_ENVIRONMENT), a mirror towards grazing views by Schlick's term for water
 * (F = 0.02 + 0.98 (1 - n.v)^5) growing opaque with it; with VOLUME the underwater fog
 * ("water_fog_color", density in a) over the length of water the view ray crosses to the
 * scene's surface in the deferred depth (s_texture_0, read at the pixel). Spacers take the water
 * away inside them.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/varyings.hlsl>
#include <core/shaders/hlsl/common/spacer.hlsl>

#ifdef VOLUME
	#include <core/shaders/hlsl/common/deferred.hlsl>
	DEFERRED_TEXTURE_2D(0);
	float4 s_viewport;
	float4 s_depth_range;
	float4 water_fog_color;
#else
	#include <core/shaders/hlsl/common/environment.hlsl>
	float4x4 s_imodelview;
	float4 s_ambient_color;
	float4 water_color;
#endif

#ifdef VOLUME
	// The length of the view ray in the water behind the polygon's point.
	float waterDepth(SurfaceVaryings input) {
		float depth = deferredDepth(TEXTURE_ARGUMENT(0), PIXEL_CENTER(input.position) * s_viewport.zw) * s_depth_range.y;
		if (depth <= 0.0)
			depth = s_depth_range.y;
		float entry = -input.s_texcoord_1.z;
		return max(depth - entry, 0.0) * length(input.s_texcoord_1) / max(entry, 1e-6);
	}

	float4 waterColor(SurfaceVaryings input) {
		float taken = 1.0 - exp(-water_fog_color.a * waterDepth(input));
		return float4(water_fog_color.rgb, taken);
	}
#else
	float4 waterColor(SurfaceVaryings input) {
		float3 normal = normalize(input.s_texcoord_2);
		float3 view = normalize(input.s_texcoord_1);
		// Seen from below, the surface faces the other way.
		if (dot(normal, view) > 0.0)
			normal = -normal;
		float facing = 1.0 - max(dot(normal, -view), 0.0);
		float fresnel = 0.02 + 0.98 * pow(facing, 5.0);
		float3x3 world = (float3x3)s_imodelview;
		float3 ambient = s_ambient_color.rgb + environmentLight(mul(world, normal));
		float3 reflected = environmentLight(mul(world, reflect(view, normal)));
		float3 color = lerp(water_color.rgb * ambient, reflected, fresnel);
		return float4(color, water_color.a + (1.0 - water_color.a) * fresnel);
	}
#endif

float4 main(SurfaceVaryings input) : SV_TARGET {
	float4 color = waterColor(input);
	color.a *= spacerVisibility(input.s_texcoord_1);
	return color;
}

#endif
