/* The final image, for Direct3D, as post/composite.frag: the screen with the refraction
 * (REFRACTION), the auxiliary colour (AUXILIARY), motion blur along the camera's motion
 * (MOTION_BLUR_CAMERA) or the velocity buffer (MOTION_BLUR_VELOCITY), depth of field (DOF), glow
 * (GLOW), the exposure with bloom (HDR_BLOOM) and lens flare (HDR_LENS), the screen's gamma
 * (USE_SRGB) and the colour table (LUT), in that order.
 *
 * s_texture_0 screen colour, 1 depth, 2 auxiliary, 3 refraction, 4 velocity, 5 glow, 6 DOF,
 * 7 adapted luminance (its logarithm), 8 bloom, 9 lens, 10 dirt, 11 colour table (32^3); 1 to 4
 * are deferred buffers.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/screen.hlsl>
#include <core/shaders/hlsl/common/deferred.hlsl>

TEXTURE_2D(0);
DEFERRED_TEXTURE_2D(1);
DEFERRED_TEXTURE_2D(2);
DEFERRED_TEXTURE_2D(3);
DEFERRED_TEXTURE_2D(4);
TEXTURE_2D(5);
TEXTURE_2D(6);
TEXTURE_2D(7);
TEXTURE_2D(8);
TEXTURE_2D(9);
TEXTURE_2D(10);
TEXTURE_3D(11);

float4 projection;
float4 old_imodelview_x;
float4 old_imodelview_y;
float4 old_imodelview_z;
float4 modelviewprojection_x;
float4 modelviewprojection_y;
float4 modelviewprojection_w;
float4 motion_blur_scale;
float4 far_blur_range;
float4 near_blur_range;

#define MOTION_TAPS 8

// Where this pixel's point was on the screen in the last frame, minus where it is now.
float2 cameraMotion(float2 uv, float depth) {
	float3 p = deferredPosition(projection, uv, depth);
	float3 old = float3(dot(old_imodelview_x.xyz, p), dot(old_imodelview_y.xyz, p),
		dot(old_imodelview_z.xyz, p)) - float3(old_imodelview_x.w, old_imodelview_y.w,
		old_imodelview_z.w) * depth;
	float w = dot(modelviewprojection_w.xyz, old) + modelviewprojection_w.w;
	float2 screen = float2(dot(modelviewprojection_x.xyz, old) + modelviewprojection_x.w,
		dot(modelviewprojection_y.xyz, old) + modelviewprojection_y.w) / max(w, 1e-6);
	return (screen - uv) * motion_blur_scale.x;
}

float4 motionBlur(float2 uv, float4 color, float2 motion) {
	float reach = sqrt(dot(motion, motion));
	motion *= min(reach, motion_blur_scale.y) / max(reach, 1e-6);
	float4 sum = color;
	for (int i = 1; i < MOTION_TAPS; i++)
		sum += SAMPLE_2D(0, uv + motion * (float(i) / float(MOTION_TAPS) - 0.5));
	return sum / float(MOTION_TAPS);
}

float blurAmount(float4 range, float distance) {
	return pow(saturate(distance * range.y), range.z) * range.w;
}

float4 main(ScreenVaryings input) : SV_TARGET {
	float2 uv = input.s_texcoord_0;
	float4 color = SAMPLE_2D(0, uv);
	float depth = deferredDepth(TEXTURE_ARGUMENT(1), uv);
#ifdef REFRACTION
	float4 refraction = deferredTexel(TEXTURE_ARGUMENT(3), uv);
	color.rgb = lerp(color.rgb, refraction.rgb, refraction.a);
#endif
#ifdef AUXILIARY
	color.rgb += deferredTexel(TEXTURE_ARGUMENT(2), uv).rgb;
#endif
#ifdef MOTION_BLUR_CAMERA
	color = motionBlur(uv, color, cameraMotion(uv, depth));
#endif
#ifdef MOTION_BLUR_VELOCITY
	color = motionBlur(uv, color, (deferredTexel(TEXTURE_ARGUMENT(4), uv).xy - 0.5) * motion_blur_scale.x);
#endif
#ifdef DOF
	float far = blurAmount(far_blur_range, depth - far_blur_range.x);
	float near = blurAmount(near_blur_range, near_blur_range.x - depth);
	color.rgb = lerp(color.rgb, SAMPLE_2D(6, uv).rgb, saturate(far + near));
#endif
#ifdef GLOW
	color.rgb += SAMPLE_2D(5, uv).rgb;
#endif
#if defined(HDR_BLOOM) || defined(HDR_LENS)
	float adapted = exp(SAMPLE_2D(7, 0.5).x);
	color.rgb = color.rgb / max(adapted, 1e-4) + SAMPLE_2D(8, uv).rgb;
#endif
#ifdef HDR_LENS
	color.rgb += SAMPLE_2D(9, uv).rgb * SAMPLE_2D(10, uv).rgb;
#endif
#ifdef USE_SRGB
	color.rgb = pow(max(color.rgb, 0.0), 1.0 / 2.2);
#endif
#ifdef LUT
	color.rgb = SAMPLE_3D(11, saturate(color.rgb) * (31.0 / 32.0) + 0.5 / 32.0).rgb;
#endif
	return color;
}

#endif
