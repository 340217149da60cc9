/* The deferred buffers as the passes that write them and the passes that read them agree on.
 *
 * Depth: the linear depth over the far clip distance, 0 to 1, kept as a 24-bit fixed-point
 * number over the red, green and blue bytes of its RGBA8 target, highest byte first. One byte
 * would leave 256 steps over the whole far range, which the deferred lights show as bands. A
 * buffer cleared to zero reads as depth 0 where nothing was drawn. The target is read without
 * filtering: a blend of two texels' bytes is no depth.
 * Normal: the camera-space normal packed into 0 to 1, and in alpha the surface's specular
 * power (the material's factor of a light's, s_material_shading.z of the deferred pass) in
 * sixteen steps an octave from 2^-8 to almost 2^8, powers of two exact: a deferred light raises
 * its highlight to its own power times the surface's, as a forward light pass does.
 * Light: what the deferred lights add, without the surface's colour: half the diffuse light in
 * rgb and a quarter of the specular light's luminance in alpha, so that an 8-bit buffer holds
 * diffuse light up to 2 and specular light up to 4. A surface's ambient pass takes its diffuse
 * light times its colour and twice its material's diffuse scale, and its specular light times
 * four times its specular scale (s_material_deferred), in the colour of the diffuse light beside
 * it (white where there is none): exact for one light, a blend of their colours for several.
 * "projection" is (P0, P5, P8, P9) of the projection matrix, from which a pixel's camera-space
 * position comes back at its linear depth.
 * With the window multisampled (MULTISAMPLE_2 to MULTISAMPLE_16) these buffers, and the
 * auxiliary, refraction and velocity buffers beside them, are multisampled textures
 * (DEFERRED_SAMPLER), read by texel and sample. A pass drawn once per pixel that turns
 * a buffer into light takes the mean of what each of the pixel's DEFERRED_SAMPLES samples gives;
 * one that reads depth or normals for a neighbourhood takes the pixel's first sample: a mean of
 * two surfaces' depths or normals lies on neither.
 */

#if defined(MULTISAMPLE_2) || defined(MULTISAMPLE_4) || defined(MULTISAMPLE_8) || defined(MULTISAMPLE_16)
	#define DEFERRED_MULTISAMPLE
	#define DEFERRED_SAMPLER sampler2DMS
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
	#define DEFERRED_SAMPLER sampler2D
	#define DEFERRED_SAMPLES 1
#endif

// One sample of the buffer's pixel at the texture coordinates (the texel itself without
// multisampling).
vec4 deferredSample(DEFERRED_SAMPLER buffer, vec2 texcoord, int index) {
	#ifdef DEFERRED_MULTISAMPLE
		ivec2 size = textureSize(buffer);
		ivec2 texel = clamp(ivec2(texcoord * vec2(size)), ivec2(0), size - 1);
		return texelFetch(buffer, texel, index);
	#else
		return texture(buffer, texcoord);
	#endif
}

// The mean of the pixel's samples.
vec4 deferredTexel(DEFERRED_SAMPLER buffer, vec2 texcoord) {
	vec4 sum = vec4(0.0);
	for (int i = 0; i < DEFERRED_SAMPLES; i++)
		sum += deferredSample(buffer, texcoord, i);
	return sum / float(DEFERRED_SAMPLES);
}

// Whole numbers below 2^24 are exact in single precision, so the bytes come out exact.
vec4 deferredDepthEncode(float depth) {
	float value = floor(clamp(depth, 0.0, 1.0) * 16777215.0 + 0.5);
	float high = floor(value / 65536.0);
	float middle = floor((value - high * 65536.0) / 256.0);
	float low = value - high * 65536.0 - middle * 256.0;
	return vec4(high, middle, low, 255.0) / 255.0;
}

// The depth over the far clip distance at the texture coordinates, of one sample or of the
// pixel's first.
float deferredDepth(DEFERRED_SAMPLER depth, vec2 texcoord, int index) {
	vec3 bytes = floor(deferredSample(depth, texcoord, index).rgb * 255.0 + 0.5);
	return dot(bytes, vec3(65536.0, 256.0, 1.0)) / 16777215.0;
}

float deferredDepth(DEFERRED_SAMPLER depth, vec2 texcoord) {
	return deferredDepth(depth, texcoord, 0);
}

vec4 deferredNormalEncode(vec3 normal, float power) {
	float steps = clamp(floor(log2(max(power, 1e-6)) * 16.0 + 0.5) + 128.0, 0.0, 255.0);
	return vec4(normalize(normal) * 0.5 + 0.5, steps / 255.0);
}

vec3 deferredNormal(DEFERRED_SAMPLER normal, vec2 texcoord, int index) {
	return normalize(deferredSample(normal, texcoord, index).xyz * 2.0 - 1.0);
}

// A light's (diffuse scale, specular scale, specular power) on the surface of the sample: its
// power times the surface's.
vec3 deferredShading(DEFERRED_SAMPLER normal, vec2 texcoord, int index, vec3 shading) {
	float steps = floor(deferredSample(normal, texcoord, index).a * 255.0 + 0.5);
	return vec3(shading.xy, shading.z * exp2((steps - 128.0) / 16.0));
}

vec3 deferredNormal(DEFERRED_SAMPLER normal, vec2 texcoord) {
	return deferredNormal(normal, texcoord, 0);
}

const vec3 DEFERRED_LUMINANCE = vec3(0.2126, 0.7152, 0.0722);

vec4 deferredLightEncode(vec3 diffuse, vec3 specular) {
	return vec4(diffuse * 0.5, dot(specular, DEFERRED_LUMINANCE) * 0.25);
}

// The light that the buffer's texel gives a surface of the colour; scales: twice the diffuse and
// four times the specular scale of its material.
vec3 deferredLightDecode(vec4 light, vec3 albedo, vec2 scales) {
	float luminance = dot(light.rgb, DEFERRED_LUMINANCE);
	vec3 tint = luminance > 1e-5 ? light.rgb / luminance : vec3(1.0);
	return albedo * light.rgb * scales.x + tint * light.a * scales.y;
}

// The camera-space point seen at the texture coordinates at a linear depth (in the units the
// depth is given in).
vec3 deferredPosition(vec4 projection, vec2 texcoord, float depth) {
	vec2 ndc = texcoord * 2.0 - 1.0;
	return vec3((ndc + projection.zw) / projection.xy, -1.0) * depth;
}
