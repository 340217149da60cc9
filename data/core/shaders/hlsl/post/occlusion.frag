/* Screen-space occlusion, ambient and bounced light, for Direct3D, as post/occlusion.frag.
 *
 * SAMPLE: the normal and depth at half size (s_texture_0 depth, s_texture_1 normal).
 * COLOR: the screen colour at half size (s_texture_0).
 * AMBIENT: how open each pixel is to the sky (s_texture_0 the packed samples).
 * LIGHT: the light its neighbours bounce onto it (s_texture_0 samples, s_texture_1 colour).
 * HBLUR, VBLUR: the result widened along rows or columns over pixels of a depth within
 * "threshold" (s_texture_0 the result, s_texture_1 depth); with SCREEN the bounced light,
 * tinted by the surface, added to the screen (s_texture_2 deferred colour, s_texture_3 screen).
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/screen.hlsl>
#include <core/shaders/hlsl/common/deferred.hlsl>

// The deferred buffers are multisampled with the window; the other inputs are not.
#ifdef SAMPLE
	DEFERRED_TEXTURE_2D(0);
	DEFERRED_TEXTURE_2D(1);
#else
	TEXTURE_2D(0);
	#if defined(HBLUR) || defined(VBLUR)
		DEFERRED_TEXTURE_2D(1);
	#else
		TEXTURE_2D(1);
	#endif
#endif
DEFERRED_TEXTURE_2D(2);
TEXTURE_2D(3);

float4 projection;
float4 parameters;
float4 threshold;
float4 ambient_emitter;
float4 ambient_receiver;
float4 ambient_scale;
float4 ambient_power;
float4 light_emitter;
float4 light_receiver;
float4 light_scale;
float4 light_power;

#ifdef QUALITY_HIGH
	#define TAPS 16
#elif QUALITY_MEDIUM
	#define TAPS 8
#else
	#define TAPS 4
#endif

// Directions spread over the disc by the golden angle, reaching further as they go.
float2 tapOffset(int i) {
	float angle = float(i) * 2.39996323;
	float reach = (float(i) + 0.5) / float(TAPS);
	return float2(cos(angle), sin(angle)) * reach;
}

// How much the neighbour at q shades the receiver at p with normal n.
float tapWeight(float3 p, float3 n, float3 q) {
	float3 d = q - p;
	float distance2 = dot(d, d) + 1e-6;
	float facing = max(dot(n, d) * rsqrt(distance2), 0.0);
	return facing * saturate(1.0 - distance2 * parameters.w);
}

#ifdef SAMPLE
float4 main(ScreenVaryings input) : SV_TARGET {
	float2 uv = input.s_texcoord_0;
	return float4(deferredSample(TEXTURE_ARGUMENT(1), uv, 0).xyz,
		deferredDepth(TEXTURE_ARGUMENT(0), uv));
}
#endif

#ifdef COLOR
float4 main(ScreenVaryings input) : SV_TARGET {
	return SAMPLE_2D(0, input.s_texcoord_0);
}
#endif

#if defined(AMBIENT) || defined(LIGHT)
float4 main(ScreenVaryings input) : SV_TARGET {
	float2 uv = input.s_texcoord_0;
	float4 center = SAMPLE_2D(0, uv);
	float3 p = deferredPosition(projection, uv, center.w);
	float3 n = normalize(center.xyz * 2.0 - 1.0);
	float radius = parameters.x / max(center.w * parameters.z + parameters.y, 1e-6);
	float4 sum = 0.0;
	for (int i = 0; i < TAPS; i++) {
		float2 texcoord = uv + tapOffset(i) * radius;
		float4 tap = SAMPLE_2D(0, texcoord);
		float weight = tapWeight(p, n, deferredPosition(projection, texcoord, tap.w));
	#ifdef LIGHT
		sum += SAMPLE_2D(1, texcoord) * weight;
	#else
		sum += weight;
	#endif
	}
	sum /= float(TAPS);
	#ifdef LIGHT
	return pow(sum * light_scale * light_emitter * light_receiver, light_power);
	#else
	float shade = saturate(sum.x * ambient_scale.x * ambient_emitter.x * ambient_receiver.x);
	return pow(1.0 - shade, ambient_power.x);
	#endif
}
#endif

#if defined(HBLUR) || defined(VBLUR)
float4 main(ScreenVaryings input) : SV_TARGET {
	float2 uv = input.s_texcoord_0;
	uint width, height;
	s_texture_0.GetDimensions(width, height);
	#ifdef HBLUR
	float2 offset = float2(1.0 / float(width), 0.0);
	#else
	float2 offset = float2(0.0, 1.0 / float(height));
	#endif
	float depth = deferredDepth(TEXTURE_ARGUMENT(1), uv);
	float4 sum = 0.0;
	float total = 0.0;
	for (int i = -2; i <= 2; i++) {
		float2 texcoord = uv + offset * float(i);
		float near = step(abs(deferredDepth(TEXTURE_ARGUMENT(1), texcoord) - depth), threshold.x);
		sum += SAMPLE_2D(0, texcoord) * near;
		total += near;
	}
	float4 result = sum / max(total, 1.0);
	#ifdef SCREEN
	result = SAMPLE_2D(3, uv) + deferredTexel(TEXTURE_ARGUMENT(2), uv) * result;
	#endif
	return result;
}
#endif

#endif
