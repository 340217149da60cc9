/* Mesh surfaces into the deferred buffers, for Direct3D, as mesh/deferred.frag
 * (common/deferred.hlsl): the linear depth over the far clip distance, the surface colour with
 * "glow_scale" in alpha under EMISSION (none else), the camera-space normal with the surface's
 * specular power, and with HAS_DEFERRED_PARALLAX how far parallax moved the texture
 * coordinates (around a half in red and green) and the height that moved them in blue.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/deferred.hlsl>
#include <core/shaders/hlsl/common/surface.hlsl>

float4 s_depth_range;
float3 s_material_shading;

#ifdef EMISSION
	float4 glow_scale;
#endif

struct DeferredTargets {
	float4 s_frag_data_0 : SV_TARGET0;
	float4 s_frag_data_1 : SV_TARGET1;
	float4 s_frag_data_2 : SV_TARGET2;
	#ifdef HAS_DEFERRED_PARALLAX
		float4 s_frag_data_3 : SV_TARGET3;
	#endif
};

DeferredTargets main(SurfaceVaryings input) {
	DeferredTargets output;
	output.s_frag_data_0 = deferredDepthEncode(-input.s_texcoord_1.z / s_depth_range.y);
	#ifdef EMISSION
		output.s_frag_data_1 = float4(surfaceColor(input).rgb, glow_scale.x);
	#else
		output.s_frag_data_1 = float4(surfaceColor(input).rgb, 0.0);
	#endif
	output.s_frag_data_2 = deferredNormalEncode(surfaceNormal(input), s_material_shading.z);
	#ifdef HAS_DEFERRED_PARALLAX
		#ifdef SURFACE_PARALLAX
			float3 parallax = surfaceParallax(input);
		#else
			float3 parallax = 0.0;
		#endif
		output.s_frag_data_3 = float4(saturate(parallax.xy * 0.5 + 0.5), saturate(parallax.z), 1.0);
	#endif
	return output;
}

#endif
