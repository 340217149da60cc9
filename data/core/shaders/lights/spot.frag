/* Up to four point lights of one batch added over the deferred buffers. Unused slots come black
 * with radius 1, so they add nothing and need no branch.
 *
 * The depth buffer holds the linear depth over the far clip distance, the normal buffer the
 * camera-space normal packed into 0 to 1. "projection" is (P0, P5, P8, P9) of the projection.
 * Each light fades as 1 - (d / r)^2 / attenuation to zero at its radius, with d its distance.
 *
 * s_texture_0: depth; s_texture_1: colour; s_texture_2: normal.
 */

##version 150

uniform sampler2D s_texture_0;
uniform sampler2D s_texture_1;
uniform sampler2D s_texture_2;

uniform vec4 projection;
uniform vec4 s_depth_range;
uniform vec4 s_light_positions[4];
uniform vec4 s_light_colors[4];
uniform vec4 s_light_iradiuses;
uniform vec4 s_material_shadings[4];

in vec2 s_texcoord_0;

out vec4 s_frag_color;

void main() {
	float depth = texture(s_texture_0, s_texcoord_0).r * s_depth_range.y;
	vec2 ndc = s_texcoord_0 * 2.0 - 1.0;
	vec3 position = vec3((ndc + projection.zw) / projection.xy, -1.0) * depth;
	vec3 normal = normalize(texture(s_texture_2, s_texcoord_0).xyz * 2.0 - 1.0);
	vec3 view = normalize(-position);
	vec3 albedo = texture(s_texture_1, s_texcoord_0).rgb;
	vec3 color = vec3(0.0);
	for (int i = 0; i < 4; i++) {
		vec3 direction = s_light_positions[i].xyz - position;
		vec3 scaled = direction * s_light_iradiuses[i];
		float falloff = clamp(1.0 - dot(scaled, scaled), 0.0, 1.0);
		vec3 l = normalize(direction);
		vec3 shading = s_material_shadings[i].xyz;
		float diffuse = max(dot(normal, l), 0.0) * shading.x;
		float specular = pow(max(dot(reflect(-l, normal), view), 0.0), shading.z) * shading.y;
		color += (albedo * diffuse + specular) * s_light_colors[i].rgb * falloff;
	}
	s_frag_color = vec4(color, 0.0);
}
