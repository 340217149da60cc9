/* A world light added over the deferred buffers: parallel light along its direction, with no
 * falloff. With SHADOW its split shadow map darkens what it hides towards the shadow ambient;
 * the four splits share one atlas, a quadrant each, and a point takes the first split whose
 * quadrant holds it.
 *
 * The depth buffer holds the linear depth over the far clip distance, the normal buffer the
 * camera-space normal packed into 0 to 1. "projection" is (P0, P5, P8, P9) of the projection.
 *
 * s_texture_0: depth; s_texture_1: colour; s_texture_2: normal; s_texture_3: translucent colour;
 * s_texture_4: shadow depth.
 */

##version 150

uniform sampler2D s_texture_0;
uniform sampler2D s_texture_1;
uniform sampler2D s_texture_2;
uniform sampler2D s_texture_3;
uniform sampler2D s_texture_4;

uniform vec4 projection;
uniform vec4 s_depth_range;
uniform vec3 s_light_direction;
uniform vec4 s_light_color;
uniform vec3 s_material_shading;

#ifdef SHADOW
	uniform vec4 s_light_shadow_iradius;
	uniform vec3 s_light_shadow_depth_bias;
	uniform mat4 s_light_shadow_projections[4];
#endif

in vec2 s_texcoord_0;

out vec4 s_frag_color;

// Where the point falls in the atlas; outside every split it is lit and has no colour filter.
vec3 atlasCoord(vec3 position) {
	#ifdef SHADOW
		const vec2 corners[4] = vec2[4](vec2(0.0, 0.0), vec2(0.5, 0.0), vec2(0.0, 0.5), vec2(0.5, 0.5));
		for (int i = 0; i < 4; i++) {
			vec4 coord = s_light_shadow_projections[i] * vec4(position, 1.0);
			coord.xyz /= coord.w;
			vec2 quadrant = coord.xy - corners[i];
			if (all(greaterThanEqual(quadrant, vec2(0.0))) && all(lessThanEqual(quadrant, vec2(0.5))) &&
				coord.z <= 1.0)
				return coord.xyz;
		}
	#endif
	return vec3(-1.0);
}

void main() {
	float depth = texture(s_texture_0, s_texcoord_0).r * s_depth_range.y;
	vec2 ndc = s_texcoord_0 * 2.0 - 1.0;
	vec3 position = vec3((ndc + projection.zw) / projection.xy, -1.0) * depth;
	vec3 normal = normalize(texture(s_texture_2, s_texcoord_0).xyz * 2.0 - 1.0);
	vec3 l = normalize(s_light_direction);
	vec3 view = normalize(-position);
	float diffuse = max(dot(normal, l), 0.0) * s_material_shading.x;
	float specular = pow(max(dot(reflect(-l, normal), view), 0.0), s_material_shading.z) * s_material_shading.y;
	vec3 albedo = texture(s_texture_1, s_texcoord_0).rgb;
	vec3 light = s_light_color.rgb;
	vec3 coord = atlasCoord(position);
	if (coord.x >= 0.0) {
		light *= texture(s_texture_3, coord.xy).rgb;
		#ifdef SHADOW
			float lit = step(coord.z - s_light_shadow_depth_bias.x, texture(s_texture_4, coord.xy).r);
			light *= mix(s_light_shadow_iradius.y, 1.0, lit);
		#endif
	}
	s_frag_color = vec4((albedo * diffuse + specular) * light, 0.0);
}
