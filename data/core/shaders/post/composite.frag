/* The final image: the screen with every effect's result.
 *
 * In order: the refraction pass's result where it covers the screen (REFRACTION), the
 * auxiliary colour added (AUXILIARY), motion blur along the camera's motion from the depth
 * and the last frame's inverse modelview (MOTION_BLUR_CAMERA) or along the velocity buffer
 * (MOTION_BLUR_VELOCITY), depth of field mixed in by the far and near blur ranges (DOF), glow
 * added (GLOW), the exposure for the adapted luminance with the bloom (HDR_BLOOM) and the lens
 * flare through the dirt texture (HDR_LENS) added, the gamma of the screen (USE_SRGB: the frame
 * is lit in linear light, its sRGB textures read as such, and each channel goes to the screen
 * to the power 1 / 2.2, as the fixed-function gamma program does for what is drawn over it),
 * and the colour table (LUT).
 *
 * The blur ranges are (focal depth over the far distance, far distance over the range, power,
 * scale); the depth is linear over the far distance.
 *
 * s_texture_0 screen colour, 1 depth, 2 auxiliary, 3 refraction, 4 velocity, 5 glow, 6 DOF,
 * 7 adapted luminance (its logarithm), 8 bloom, 9 lens, 10 dirt, 11 colour table (32^3). The
 * depth, auxiliary, refraction and velocity buffers are deferred buffers (common/deferred.glsl).
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/post/composite.frag>
#else

##version 150

#include <core/shaders/common/deferred.glsl>

uniform sampler2D s_texture_0;
uniform DEFERRED_SAMPLER s_texture_1;
uniform DEFERRED_SAMPLER s_texture_2;
uniform DEFERRED_SAMPLER s_texture_3;
uniform DEFERRED_SAMPLER s_texture_4;
uniform sampler2D s_texture_5;
uniform sampler2D s_texture_6;
uniform sampler2D s_texture_7;
uniform sampler2D s_texture_8;
uniform sampler2D s_texture_9;
uniform sampler2D s_texture_10;
uniform sampler3D s_texture_11;

uniform vec4 projection;
uniform vec4 old_imodelview_x;
uniform vec4 old_imodelview_y;
uniform vec4 old_imodelview_z;
uniform vec4 modelviewprojection_x;
uniform vec4 modelviewprojection_y;
uniform vec4 modelviewprojection_w;
uniform vec4 motion_blur_scale;
uniform vec4 far_blur_range;
uniform vec4 near_blur_range;

in vec2 s_texcoord_0;

out vec4 s_frag_color;

#define MOTION_TAPS 8

// Where this pixel's point was on the screen in the last frame, minus where it is now.
vec2 cameraMotion(float depth) {
	vec3 p = deferredPosition(projection, s_texcoord_0, depth);
	vec3 old = vec3(dot(old_imodelview_x.xyz, p), dot(old_imodelview_y.xyz, p),
		dot(old_imodelview_z.xyz, p)) - vec3(old_imodelview_x.w, old_imodelview_y.w,
		old_imodelview_z.w) * depth;
	float w = dot(modelviewprojection_w.xyz, old) + modelviewprojection_w.w;
	vec2 screen = vec2(dot(modelviewprojection_x.xyz, old) + modelviewprojection_x.w,
		dot(modelviewprojection_y.xyz, old) + modelviewprojection_y.w) / max(w, 1e-6);
	return (screen - s_texcoord_0) * motion_blur_scale.x;
}

vec4 motionBlur(vec4 color, vec2 motion) {
	float reach = sqrt(dot(motion, motion));
	motion *= min(reach, motion_blur_scale.y) / max(reach, 1e-6);
	vec4 sum = color;
	for (int i = 1; i < MOTION_TAPS; i++)
		sum += texture(s_texture_0, s_texcoord_0 + motion * (float(i) / float(MOTION_TAPS) - 0.5));
	return sum / float(MOTION_TAPS);
}

float blurAmount(vec4 range, float distance) {
	return pow(clamp(distance * range.y, 0.0, 1.0), range.z) * range.w;
}

void main() {
	vec4 color = texture(s_texture_0, s_texcoord_0);
	float depth = deferredDepth(s_texture_1, s_texcoord_0);
#ifdef REFRACTION
	vec4 refraction = deferredTexel(s_texture_3, s_texcoord_0);
	color.rgb = mix(color.rgb, refraction.rgb, refraction.a);
#endif
#ifdef AUXILIARY
	color.rgb += deferredTexel(s_texture_2, s_texcoord_0).rgb;
#endif
#ifdef MOTION_BLUR_CAMERA
	color = motionBlur(color, cameraMotion(depth));
#endif
#ifdef MOTION_BLUR_VELOCITY
	color = motionBlur(color, (deferredTexel(s_texture_4, s_texcoord_0).xy - 0.5) * motion_blur_scale.x);
#endif
#ifdef DOF
	float far = blurAmount(far_blur_range, depth - far_blur_range.x);
	float near = blurAmount(near_blur_range, near_blur_range.x - depth);
	color.rgb = mix(color.rgb, texture(s_texture_6, s_texcoord_0).rgb, clamp(far + near, 0.0, 1.0));
#endif
#ifdef GLOW
	color.rgb += texture(s_texture_5, s_texcoord_0).rgb;
#endif
#if defined(HDR_BLOOM) || defined(HDR_LENS)
	float adapted = exp(texture(s_texture_7, vec2(0.5)).x);
	color.rgb = color.rgb / max(adapted, 1e-4) + texture(s_texture_8, s_texcoord_0).rgb;
#endif
#ifdef HDR_LENS
	color.rgb += texture(s_texture_9, s_texcoord_0).rgb * texture(s_texture_10, s_texcoord_0).rgb;
#endif
#ifdef USE_SRGB
	color.rgb = pow(max(color.rgb, vec3(0.0)), vec3(1.0 / 2.2));
#endif
#ifdef LUT
	color.rgb = texture(s_texture_11, clamp(color.rgb, 0.0, 1.0) * (31.0 / 32.0) + 0.5 / 32.0).rgb;
#endif
	s_frag_color = color;
}

#endif
