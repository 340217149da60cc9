/* The deferred buffers as the passes that write them and the passes that read them agree on,
 * for Direct3D, as common/deferred.glsl tells: depth in 24 bits over red, green and blue,
 * highest first; the packed normal with the specular power's steps in alpha; the light buffer
 * with half the diffuse light and a quarter of the specular luminance. Multisampled buffers
 * (MULTISAMPLE_2 to MULTISAMPLE_16) are read by texel and sample, DEFERRED_SAMPLES of them a
 * pixel, which Direct3D 11 alone reads (Direct3D 9 reads no multisampled texture). A buffer is
 * declared with DEFERRED_TEXTURE_2D (unit) and goes to the functions as DEFERRED_BUFFER
 * (common/textures.hlsl: its texture, and its sampler where Direct3D 11 has one).
 */

#include <core/shaders/hlsl/common/textures.hlsl>

#if defined(MULTISAMPLE_2) || defined(MULTISAMPLE_4) || defined(MULTISAMPLE_8) || defined(MULTISAMPLE_16)
	#define DEFERRED_MULTISAMPLE
	#define DEFERRED_TEXTURE_2D(UNIT) Texture2DMS<float4> s_texture_ ## UNIT : register(t ## UNIT); SamplerState s_sampler_ ## UNIT : register(s ## UNIT)
	#define DEFERRED_BUFFER Texture2DMS<float4> buffer, SamplerState buffer_sampler
	// #elif takes bare names, not defined().
	#ifdef MULTISAMPLE_2
		#define DEFERRED_SAMPLES 2
	#elif MULTISAMPLE_4
		#define DEFERRED_SAMPLES 4
	#elif MULTISAMPLE_8
		#define DEFERRED_SAMPLES 8
	#else
		#define DEFERRED_SAMPLES 16
	#endif
#else
	#define DEFERRED_TEXTURE_2D(UNIT) TEXTURE_2D(UNIT)
	#define DEFERRED_BUFFER TEXTURE_2D_PARAMETER(buffer)
	#define DEFERRED_SAMPLES 1
#endif
#define DEFERRED_ARGUMENTS TEXTURE_PARAMETER_ARGUMENT(buffer)

// One sample of the buffer's pixel at the texture coordinates (the texel itself without
// multisampling).
float4 deferredSample(DEFERRED_BUFFER, float2 texcoord, int index) {
	#ifdef DEFERRED_MULTISAMPLE
		uint width, height, samples;
		buffer.GetDimensions(width, height, samples);
		int2 size = int2(width, height);
		int2 texel = clamp(int2(texcoord * float2(size)), 0, size - 1);
		return buffer.Load(texel, index);
	#elif defined(VERTEX)
		return SAMPLE_2D_PARAMETER_LEVEL0(buffer, texcoord);
	#else
		return SAMPLE_2D_PARAMETER(buffer, texcoord);
	#endif
}

// The mean of the pixel's samples.
float4 deferredTexel(DEFERRED_BUFFER, float2 texcoord) {
	float4 sum = 0.0;
	for (int i = 0; i < DEFERRED_SAMPLES; i++)
		sum += deferredSample(DEFERRED_ARGUMENTS, texcoord, i);
	return sum / float(DEFERRED_SAMPLES);
}

// Whole numbers below 2^24 are exact in single precision, so the bytes come out exact.
float4 deferredDepthEncode(float depth) {
	float value = floor(saturate(depth) * 16777215.0 + 0.5);
	float high = floor(value / 65536.0);
	float middle = floor((value - high * 65536.0) / 256.0);
	float low = value - high * 65536.0 - middle * 256.0;
	return float4(high, middle, low, 255.0) / 255.0;
}

// The depth over the far clip distance at the texture coordinates, of one sample or of the
// pixel's first.
float deferredDepth(DEFERRED_BUFFER, float2 texcoord, int index) {
	float3 bytes = floor(deferredSample(DEFERRED_ARGUMENTS, texcoord, index).rgb * 255.0 + 0.5);
	return dot(bytes, float3(65536.0, 256.0, 1.0)) / 16777215.0;
}

float deferredDepth(DEFERRED_BUFFER, float2 texcoord) {
	return deferredDepth(DEFERRED_ARGUMENTS, texcoord, 0);
}

float4 deferredNormalEncode(float3 normal, float power) {
	float steps = clamp(floor(log2(max(power, 1e-6)) * 16.0 + 0.5) + 128.0, 0.0, 255.0);
	return float4(normalize(normal) * 0.5 + 0.5, steps / 255.0);
}

float3 deferredNormal(DEFERRED_BUFFER, float2 texcoord, int index) {
	return normalize(deferredSample(DEFERRED_ARGUMENTS, texcoord, index).xyz * 2.0 - 1.0);
}

// A light's (diffuse scale, specular scale, specular power) on the surface of the sample: its
// power times the surface's.
float3 deferredShading(DEFERRED_BUFFER, float2 texcoord, int index, float3 shading) {
	float steps = floor(deferredSample(DEFERRED_ARGUMENTS, texcoord, index).a * 255.0 + 0.5);
	return float3(shading.xy, shading.z * exp2((steps - 128.0) / 16.0));
}

float3 deferredNormal(DEFERRED_BUFFER, float2 texcoord) {
	return deferredNormal(DEFERRED_ARGUMENTS, texcoord, 0);
}

static const float3 DEFERRED_LUMINANCE = float3(0.2126, 0.7152, 0.0722);

float4 deferredLightEncode(float3 diffuse, float3 specular) {
	return float4(diffuse * 0.5, dot(specular, DEFERRED_LUMINANCE) * 0.25);
}

// The light that the buffer's texel gives a surface of the colour; scales: twice the diffuse and
// four times the specular scale of its material.
float3 deferredLightDecode(float4 light, float3 albedo, float2 scales) {
	float luminance = dot(light.rgb, DEFERRED_LUMINANCE);
	float3 tint = luminance > 1e-5 ? light.rgb / luminance : 1.0;
	return albedo * light.rgb * scales.x + tint * light.a * scales.y;
}

// The camera-space point seen at the texture coordinates at a linear depth (in the units the
// depth is given in).
float3 deferredPosition(float4 projection, float2 texcoord, float depth) {
	float2 ndc = texcoord * 2.0 - 1.0;
	return float3((ndc + projection.zw) / projection.xy, -1.0) * depth;
}
