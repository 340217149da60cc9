/* Up to four point lights of one batch added over the deferred buffers. Unused slots come black
 * with radius 1, so they add nothing and need no branch. Each light fades as
 * 1 - (d / r)^2 / attenuation to zero at its radius, with d its distance.
 *
 * The deferred buffers are read as common/deferred.glsl tells.
 *
 * s_texture_0: depth; s_texture_1: colour; s_texture_2: normal.
 */

##version 150

#include <core/shaders/common/deferred.glsl>
#include <core/shaders/common/lighting.glsl>

uniform sampler2D s_texture_0;
uniform sampler2D s_texture_1;
uniform sampler2D s_texture_2;

uniform vec4 projection;
uniform vec4 s_depth_range;
uniform vec4 s_light_positions[4];
uniform vec4 s_light_colors[4];
uniform vec4 s_light_iradiuses;
uniform vec4 s_light_attenuations;
uniform vec4 s_material_shadings[4];

in vec2 s_texcoord_0;

out vec4 s_frag_color;

void main() {
	float depth = deferredDepth(s_texture_0, s_texcoord_0) * s_depth_range.y;
	vec3 position = deferredPosition(projection, s_texcoord_0, depth);
	vec3 normal = deferredNormal(s_texture_2, s_texcoord_0);
	vec3 view = normalize(-position);
	vec3 albedo = texture(s_texture_1, s_texcoord_0).rgb;
	vec3 color = vec3(0.0);
	for (int i = 0; i < 4; i++) {
		vec3 direction = s_light_positions[i].xyz - position;
		vec3 scaled = direction * s_light_iradiuses[i];
		float falloff = lightFalloff(scaled, scaled * inversesqrt(s_light_attenuations[i]));
		vec3 shading = lighting(albedo, normal, normalize(direction), view, s_material_shadings[i].xyz);
		color += shading * s_light_colors[i].rgb * falloff;
	}
	s_frag_color = vec4(color, 0.0);
}
