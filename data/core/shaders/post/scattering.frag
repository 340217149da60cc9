/* Atmospheric scattering over the deferred depth: the target multiplied by the extinction along
 * the view ray, and the light scattered into it added; two passes, or one where dual-source
 * blending is in use.
 *
 * The ray's length is the linear depth (in units of the far distance); the atmosphere thins
 * with height by "height_falloff" (Rayleigh, Mie, camera height), "ray_beta" and "mie_beta"
 * are the extinction coefficients per far distance, "ray_dash" and "mie_dash" the
 * phase-weighted in-scattering ones; "greenstein" is (1 - g^2, 1 + g, 2 g) of the
 * Henyey-Greenstein phase function.
 *
 * INSCATTERING: the added light; NO_INSCATTERING: the extinction.
 * USE_ARB_BLEND_FUNC_EXTENDED: one pass does both, whatever the state: the added light is the
 * first output and the extinction the second, which the dual-source blend multiplies the target
 * by. An undefined second output would scale the frame by whatever the driver leaves there.
 * SUN: a sun disc of "sun_color" inside "sun_angle" (1 / (1 - cos outer), outer / (outer -
 * inner)) around the light.
 * s_texture_0: depth.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/post/scattering.frag>
#else

##version 150
#ifdef USE_ARB_BLEND_FUNC_EXTENDED
// Asked for rather than required: the reference compiler does not know it, and a driver without
// it fails at the layout's index anyway.
##extension GL_ARB_blend_func_extended : enable
##extension GL_ARB_explicit_attrib_location : require
#endif

#include <core/shaders/common/deferred.glsl>

uniform DEFERRED_SAMPLER s_texture_0;

uniform vec4 power;
uniform vec4 sun_color;
uniform vec4 sun_angle;
uniform vec4 projection;
uniform vec4 up_direction;
uniform vec4 light_direction;
uniform vec4 height_falloff;
uniform vec4 greenstein;
uniform vec4 ray_beta;
uniform vec4 mie_beta;
uniform vec4 ray_dash;
uniform vec4 mie_dash;

in vec2 s_texcoord_0;

out vec4 s_frag_color;
#ifdef USE_ARB_BLEND_FUNC_EXTENDED
layout(location = 0, index = 1) out vec4 s_frag_extinction;
#endif

void main() {
	float depth = deferredDepth(s_texture_0, s_texcoord_0);
	vec3 ray = deferredPosition(projection, s_texcoord_0, depth);
	float distance = sqrt(dot(ray, ray));
	vec3 direction = ray / max(distance, 1e-6);
	// The mean density along the ray, from the camera's height to the point's.
	float rise = dot(ray, up_direction.xyz);
	vec2 density = exp(-height_falloff.xy * max(rise * 0.5, -height_falloff.z));
	vec3 extinction = exp(-(ray_beta.rgb * density.x + mie_beta.rgb * density.y) * distance);
#if defined(INSCATTERING) || defined(USE_ARB_BLEND_FUNC_EXTENDED)
	float cosine = dot(direction, light_direction.xyz);
	float mie = greenstein.x * pow(max(greenstein.y - greenstein.z * cosine, 1e-4), -1.5);
	vec3 scatter = ray_dash.rgb * density.x * (1.0 + cosine * cosine) + mie_dash.rgb * density.y * mie;
	vec3 beta = max(ray_beta.rgb * density.x + mie_beta.rgb * density.y, vec3(1e-6));
	vec3 color = scatter / beta * (1.0 - extinction) * power.x;
	#ifdef SUN
	float disc = clamp((1.0 - (1.0 - cosine) * sun_angle.x) * sun_angle.y, 0.0, 1.0);
	color += sun_color.rgb * disc * extinction * step(0.999, depth);
	#endif
	s_frag_color = vec4(color, 1.0);
	#ifdef USE_ARB_BLEND_FUNC_EXTENDED
	s_frag_extinction = vec4(extinction, 1.0);
	#endif
#else
	s_frag_color = vec4(extinction, 1.0);
#endif
}

#endif
