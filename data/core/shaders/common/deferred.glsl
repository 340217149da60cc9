/* The deferred buffers as the passes that write them and the passes that read them agree on.
 *
 * Depth: the linear depth over the far clip distance, 0 to 1, kept as a 24-bit fixed-point
 * number over the red, green and blue bytes of its RGBA8 target, highest byte first. One byte
 * would leave 256 steps over the whole far range, which the deferred lights show as bands. A
 * buffer cleared to zero reads as depth 0 where nothing was drawn. The target is read without
 * filtering: a blend of two texels' bytes is no depth.
 * Normal: the camera-space normal packed into 0 to 1.
 * "projection" is (P0, P5, P8, P9) of the projection matrix, from which a pixel's camera-space
 * position comes back at its linear depth.
 */

// Whole numbers below 2^24 are exact in single precision, so the bytes come out exact.
vec4 deferredDepthEncode(float depth) {
	float value = floor(clamp(depth, 0.0, 1.0) * 16777215.0 + 0.5);
	float high = floor(value / 65536.0);
	float middle = floor((value - high * 65536.0) / 256.0);
	float low = value - high * 65536.0 - middle * 256.0;
	return vec4(high, middle, low, 255.0) / 255.0;
}

// The depth over the far clip distance at the texture coordinates.
float deferredDepth(sampler2D depth, vec2 texcoord) {
	vec3 bytes = floor(texture(depth, texcoord).rgb * 255.0 + 0.5);
	return dot(bytes, vec3(65536.0, 256.0, 1.0)) / 16777215.0;
}

vec4 deferredNormalEncode(vec3 normal) {
	return vec4(normalize(normal) * 0.5 + 0.5, 1.0);
}

vec3 deferredNormal(sampler2D normal, vec2 texcoord) {
	return normalize(texture(normal, texcoord).xyz * 2.0 - 1.0);
}

// The camera-space point seen at the texture coordinates at a linear depth (in the units the
// depth is given in).
vec3 deferredPosition(vec4 projection, vec2 texcoord, float depth) {
	vec2 ndc = texcoord * 2.0 - 1.0;
	return vec3((ndc + projection.zw) / projection.xy, -1.0) * depth;
}
