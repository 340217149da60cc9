/* Screen-space occlusion, ambient and bounced light, in its passes.
 *
 * The deferred depth is read as common/deferred.glsl tells, and a pixel's camera-space
 * position comes back from it in units of the far distance.
 *
 * SAMPLE: the normal and depth at half size (s_texture_0 depth, s_texture_1 normal).
 * COLOR: the screen colour at half size (s_texture_0).
 * AMBIENT: how open each pixel is to the sky (s_texture_0 the packed samples).
 * LIGHT: the light its neighbours bounce onto it (s_texture_0 samples, s_texture_1 colour).
 * HBLUR, VBLUR: the result widened along rows or columns, over pixels of a depth within
 * "threshold" only (s_texture_0 the result, s_texture_1 depth); with SCREEN the bounced
 * light, tinted by the surface, is added to the screen (s_texture_2 deferred colour,
 * s_texture_3 screen colour).
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/post/occlusion.frag>
#else

##version 150

#include <core/shaders/common/deferred.glsl>

// The deferred buffers are multisampled with the window; the other inputs are not.
#ifdef SAMPLE
	uniform DEFERRED_SAMPLER s_texture_0;
	uniform DEFERRED_SAMPLER s_texture_1;
#else
	uniform sampler2D s_texture_0;
	#if defined(HBLUR) || defined(VBLUR)
		uniform DEFERRED_SAMPLER s_texture_1;
	#else
		uniform sampler2D s_texture_1;
	#endif
#endif
uniform DEFERRED_SAMPLER s_texture_2;
uniform sampler2D s_texture_3;

uniform vec4 projection;
uniform vec4 parameters;
uniform vec4 threshold;
uniform vec4 ambient_emitter;
uniform vec4 ambient_receiver;
uniform vec4 ambient_scale;
uniform vec4 ambient_power;
uniform vec4 light_emitter;
uniform vec4 light_receiver;
uniform vec4 light_scale;
uniform vec4 light_power;

in vec2 s_texcoord_0;

out vec4 s_frag_color;

#ifdef QUALITY_HIGH
	#define TAPS 16
#elif QUALITY_MEDIUM
	#define TAPS 8
#else
	#define TAPS 4
#endif

// Directions spread over the disc by the golden angle, reaching further as they go.
vec2 tapOffset(int i) {
	float angle = float(i) * 2.39996323;
	float reach = (float(i) + 0.5) / float(TAPS);
	return vec2(cos(angle), sin(angle)) * reach;
}

// How much the neighbour at q shades the receiver at p with normal n.
float tapWeight(vec3 p, vec3 n, vec3 q) {
	vec3 d = q - p;
	float distance2 = dot(d, d) + 1e-6;
	float facing = max(dot(n, d) * inversesqrt(distance2), 0.0);
	return facing * clamp(1.0 - distance2 * parameters.w, 0.0, 1.0);
}

#ifdef SAMPLE
void main() {
	s_frag_color = vec4(deferredSample(s_texture_1, s_texcoord_0, 0).xyz, deferredDepth(s_texture_0, s_texcoord_0));
}
#endif

#ifdef COLOR
void main() {
	s_frag_color = texture(s_texture_0, s_texcoord_0);
}
#endif

#if defined(AMBIENT) || defined(LIGHT)
void main() {
	vec4 center = texture(s_texture_0, s_texcoord_0);
	vec3 p = deferredPosition(projection, s_texcoord_0, center.w);
	vec3 n = normalize(center.xyz * 2.0 - 1.0);
	float radius = parameters.x / max(center.w * parameters.z + parameters.y, 1e-6);
	vec4 sum = vec4(0.0);
	for (int i = 0; i < TAPS; i++) {
		vec2 texcoord = s_texcoord_0 + tapOffset(i) * radius;
		vec4 tap = texture(s_texture_0, texcoord);
		float weight = tapWeight(p, n, deferredPosition(projection, texcoord, tap.w));
	#ifdef LIGHT
		sum += texture(s_texture_1, texcoord) * weight;
	#else
		sum += vec4(weight);
	#endif
	}
	sum /= float(TAPS);
	#ifdef LIGHT
	s_frag_color = pow(sum * light_scale * light_emitter * light_receiver, light_power);
	#else
	float shade = clamp(sum.x * ambient_scale.x * ambient_emitter.x * ambient_receiver.x, 0.0, 1.0);
	s_frag_color = vec4(pow(1.0 - shade, ambient_power.x));
	#endif
}
#endif

#if defined(HBLUR) || defined(VBLUR)
void main() {
	vec2 texel = 1.0 / vec2(textureSize(s_texture_0, 0));
	#ifdef HBLUR
	vec2 offset = vec2(texel.x, 0.0);
	#else
	vec2 offset = vec2(0.0, texel.y);
	#endif
	float depth = deferredDepth(s_texture_1, s_texcoord_0);
	vec4 sum = vec4(0.0);
	float total = 0.0;
	for (int i = -2; i <= 2; i++) {
		vec2 texcoord = s_texcoord_0 + offset * float(i);
		float near = step(abs(deferredDepth(s_texture_1, texcoord) - depth), threshold.x);
		sum += texture(s_texture_0, texcoord) * near;
		total += near;
	}
	vec4 result = sum / max(total, 1.0);
	#ifdef SCREEN
	result = texture(s_texture_3, s_texcoord_0) + deferredTexel(s_texture_2, s_texcoord_0) * result;
	#endif
	s_frag_color = result;
}
#endif

#endif
