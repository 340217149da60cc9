/* Mesh surfaces in the ambient pass: the ambient light on the surface colour. Every light, the
 * main world light included, is added by its own light pass (or the deferred lights' buffer),
 * where its shadows are read; adding the world light here as well would light the surface
 * twice, once without its shadows.
 *
 * The ambient light is the render's ambient colour and, with USE_ENVIRONMENT, the environment's
 * light along the surface's normal in world axes (common/environment.glsl), and with LIGHTMAP the
 * light baked into its light map (common/surface.glsl). With OPAQUE the
 * surface is the one the deferred buffers hold at its pixel: the screen-space occlusion darkens
 * its ambient light and the deferred lights' buffer is added, weighed by the material's diffuse
 * and specular scales (common/deferred.glsl), and with SHOW_OCCLUSION the surface shows that
 * occlusion alone, in grey. With REFLECTION the cube of its surroundings is
 * added along the reflected view, or, without one, the environment's light along it under
 * USE_ENVIRONMENT, when the material reflects (FRESNEL). A material that defines FRESNEL weighs
 * its reflection by Fresnel's term, bias + (1 - bias) (1 - n.v)^power (s_material_fresnel:
 * bias, 1 - bias, power). The surface colour is as common/surface.glsl tells; its alpha is the
 * pass's alpha.
 *
 * s_texture_0: diffuse; s_texture_1: deferred ambient occlusion; s_texture_2: deferred light
 * (for a terrain elsewhere, common/units.glsl); s_texture_3: reflection (cube, world axes);
 * s_texture_7: light map.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/mesh/ambient.frag>
#else

##version 150

#include <core/shaders/common/surface.glsl>
#include <core/shaders/common/environment.glsl>

#ifdef OPAQUE
	#include <core/shaders/common/deferred.glsl>
	#include <core/shaders/common/units.glsl>
	uniform sampler2D DEFERRED_OCCLUSION;
	uniform sampler2D DEFERRED_LIGHT;
	uniform vec4 s_viewport;
	uniform vec2 s_material_deferred;
#endif
#ifdef REFLECTION
	uniform samplerCube s_texture_3;
#endif
#ifdef FRESNEL
	uniform vec3 s_material_fresnel;
#endif

uniform vec4 s_ambient_color;

out vec4 s_frag_color;

// What the surface reflects along the camera-space direction.
vec3 reflection(vec3 direction) {
	vec3 world = mat3(s_imodelview) * direction;
	#ifdef REFLECTION
		return texture(s_texture_3, world).rgb;
	#else
		return environmentLight(world);
	#endif
}

void main() {
	vec4 albedo = surfaceColor();
	vec3 normal = surfaceNormal();
	vec3 ambient = s_ambient_color.rgb + environmentLight(mat3(s_imodelview) * normal);
	vec3 color = vec3(0.0);
	#ifdef OPAQUE
		vec2 screen = gl_FragCoord.xy * s_viewport.zw;
		float occlusion = texture(DEFERRED_OCCLUSION, screen).r;
		#ifdef SHOW_OCCLUSION
			s_frag_color = vec4(vec3(occlusion), albedo.a);
			return;
		#endif
		ambient *= occlusion;
		color += deferredLightDecode(texture(DEFERRED_LIGHT, screen), albedo.rgb, s_material_deferred);
	#endif
	#ifdef LIGHTMAP
		// The surface programs bend no normal, so the light map is read along the surface's own.
		ambient += surfaceLightMap(vec3(0.0, 0.0, 1.0));
	#endif
	color += albedo.rgb * ambient;
	#if defined(REFLECTION) || defined(FRESNEL)
		vec3 view = normalize(s_texcoord_1);
		vec3 reflected = reflection(reflect(view, normal));
		#ifdef FRESNEL
			float facing = 1.0 - max(dot(normal, -view), 0.0);
			reflected *= s_material_fresnel.x + s_material_fresnel.y * pow(facing, s_material_fresnel.z);
		#endif
		color += reflected;
	#endif
	s_frag_color = vec4(color, albedo.a);
}

#endif
