/* Up to four point lights of one batch added over mesh surfaces, as the deferred spot lights
 * add them: each fades as 1 - (d / r)^2 / attenuation to zero at its radius, with d its
 * distance. Unused slots come black with radius 1, so they add nothing and need no branch. The
 * surface colour is as common/surface.glsl tells; its alpha is the pass's alpha.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/mesh/light_spot.frag>
#else

##version 150

#include <core/shaders/common/surface.glsl>
#include <core/shaders/common/lighting.glsl>

uniform vec4 s_light_positions[4];
uniform vec4 s_light_colors[4];
uniform vec4 s_light_iradiuses;
uniform vec4 s_light_attenuations;
uniform vec4 s_material_shadings[4];

out vec4 s_frag_color;

void main() {
	vec3 position = s_texcoord_1;
	vec3 normal = surfaceNormal();
	vec3 view = normalize(-position);
	vec4 albedo = surfaceColor();
	vec3 color = vec3(0.0);
	for (int i = 0; i < 4; i++) {
		vec3 direction = s_light_positions[i].xyz - position;
		vec3 scaled = direction * s_light_iradiuses[i];
		float falloff = lightFalloff(scaled, scaled * inversesqrt(s_light_attenuations[i]));
		vec3 shading = lighting(albedo.rgb, normal, normalize(direction), view, s_material_shadings[i].xyz);
		color += shading * s_light_colors[i].rgb * falloff;
	}
	s_frag_color = vec4(color, albedo.a);
}

#endif
