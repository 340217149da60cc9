/* Atmospheric scattering over the deferred depth, for Direct3D, as post/scattering.frag: the
 * extinction along the view ray and the light scattered into it.
 *
 * INSCATTERING: the added light; NO_INSCATTERING: the extinction.
 * USE_ARB_BLEND_FUNC_EXTENDED: one pass does both: the added light is the first output and the
 * extinction the second, which the dual-source blend multiplies the target by.
 * SUN: a sun disc of "sun_color" inside "sun_angle" around the light.
 * s_texture_0: depth.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/screen.hlsl>
#include <core/shaders/hlsl/common/deferred.hlsl>

DEFERRED_TEXTURE_2D(0);

float4 power;
float4 sun_color;
float4 sun_angle;
float4 projection;
float4 up_direction;
float4 light_direction;
float4 height_falloff;
float4 greenstein;
float4 ray_beta;
float4 mie_beta;
float4 ray_dash;
float4 mie_dash;

struct ScatteringTargets {
	float4 color : SV_TARGET0;
#ifdef USE_ARB_BLEND_FUNC_EXTENDED
	float4 extinction : SV_TARGET1;
#endif
};

ScatteringTargets main(ScreenVaryings input) {
	ScatteringTargets output;
	float2 uv = input.s_texcoord_0;
	float depth = deferredDepth(TEXTURE_ARGUMENT(0), uv);
	float3 ray = deferredPosition(projection, uv, depth);
	float distance = sqrt(dot(ray, ray));
	float3 direction = ray / max(distance, 1e-6);
	// The mean density along the ray, from the camera's height to the point's.
	float rise = dot(ray, up_direction.xyz);
	float2 density = exp(-height_falloff.xy * max(rise * 0.5, -height_falloff.z));
	float3 extinction = exp(-(ray_beta.rgb * density.x + mie_beta.rgb * density.y) * distance);
#if defined(INSCATTERING) || defined(USE_ARB_BLEND_FUNC_EXTENDED)
	float cosine = dot(direction, light_direction.xyz);
	float mie = greenstein.x * pow(max(greenstein.y - greenstein.z * cosine, 1e-4), -1.5);
	float3 scatter = ray_dash.rgb * density.x * (1.0 + cosine * cosine) + mie_dash.rgb * density.y * mie;
	float3 beta = max(ray_beta.rgb * density.x + mie_beta.rgb * density.y, 1e-6);
	float3 color = scatter / beta * (1.0 - extinction) * power.x;
	#ifdef SUN
	float disc = saturate((1.0 - (1.0 - cosine) * sun_angle.x) * sun_angle.y);
	color += sun_color.rgb * disc * extinction * step(0.999, depth);
	#endif
	output.color = float4(color, 1.0);
	#ifdef USE_ARB_BLEND_FUNC_EXTENDED
	output.extinction = float4(extinction, 1.0);
	#endif
#else
	output.color = float4(extinction, 1.0);
#endif
	return output;
}

#endif
