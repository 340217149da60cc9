/* The shadow maps as every light program reads them, deferred and forward alike.
 *
 * A depth map is made with depth comparison on, so it is read through a shadow sampler: the
 * texture unit compares the point's own depth in the map, moved towards the light by the bias,
 * with the stored depth (less or equal: lit), and its linear filter blends the answers of the
 * four nearest texels. A plain sampler on such a map reads nothing defined. The answer goes
 * from the shadow ambient, hidden, to 1, lit.
 *
 * Projected lights: one perspective map; its projection carries camera space to the map's
 * texture space with the stored depth in z.
 * World lights: up to four splits in the quadrants of one atlas; a point takes the first split
 * whose quadrant holds it, and outside every split it is lit.
 * Omni lights: six perspective faces around the shadow origin in the cube-map face order, in a
 * cube or, with QUALITY_HIGH, in the six layers of a 2D array; the depth range (a, b) gives
 * the depth b - 1 / (a d) stored for a point d away along the face's axis.
 */

uniform vec4 s_light_shadow_iradius;
uniform vec3 s_light_shadow_depth_bias;

float shadowShade(float lit) {
	return mix(s_light_shadow_iradius.y, 1.0, lit);
}

/* Projected lights.
 */

uniform mat4 s_light_shadow_projection;

float shadowProj(sampler2DShadow map, vec3 position) {
	vec4 coord = s_light_shadow_projection * vec4(position, 1.0);
	coord.xyz /= coord.w;
	return shadowShade(texture(map, vec3(coord.xy, coord.z - s_light_shadow_depth_bias.x)));
}

/* World lights.
 */

uniform mat4 s_light_shadow_projections[4];

// Where the camera-space point falls in the atlas, its depth in z; -1 outside every split.
vec3 shadowWorldCoord(vec3 position) {
	const vec2 corners[4] = vec2[4](vec2(0.0, 0.0), vec2(0.5, 0.0), vec2(0.0, 0.5), vec2(0.5, 0.5));
	for (int i = 0; i < 4; i++) {
		vec4 coord = s_light_shadow_projections[i] * vec4(position, 1.0);
		coord.xyz /= coord.w;
		vec2 quadrant = coord.xy - corners[i];
		if (all(greaterThanEqual(quadrant, vec2(0.0))) && all(lessThanEqual(quadrant, vec2(0.5))) &&
			coord.z <= 1.0)
			return coord.xyz;
	}
	return vec3(-1.0);
}

float shadowWorld(sampler2DShadow map, vec3 coord) {
	if (coord.x < 0.0)
		return 1.0;
	return shadowShade(texture(map, vec3(coord.xy, coord.z - s_light_shadow_depth_bias.x)));
}

/* Omni lights.
 */

#ifdef QUALITY_HIGH
	#define OMNI_SHADOW_SAMPLER sampler2DArrayShadow
#else
	#define OMNI_SHADOW_SAMPLER samplerCubeShadow
#endif

uniform vec3 s_light_shadow_offset;
uniform vec2 s_light_shadow_depth_range;

// The face that a cube lookup along d takes, by the cube map's own rule (the largest component
// picks the face, the other two over its size give the coordinates): its texture coordinates,
// and its layer in z.
vec3 shadowOmniLayer(vec3 d) {
	vec3 size = abs(d);
	vec3 face;
	float major;
	if (size.x >= size.y && size.x >= size.z) {
		face = d.x > 0.0 ? vec3(-d.z, -d.y, 0.0) : vec3(d.z, -d.y, 1.0);
		major = size.x;
	} else if (size.y >= size.z) {
		face = d.y > 0.0 ? vec3(d.x, d.z, 2.0) : vec3(d.x, -d.z, 3.0);
		major = size.y;
	} else {
		face = d.z > 0.0 ? vec3(d.x, -d.y, 4.0) : vec3(-d.x, -d.y, 5.0);
		major = size.z;
	}
	return vec3(face.xy / major * 0.5 + 0.5, face.z);
}

// direction: from the shadow origin to the point, in world axes.
float shadowOmni(OMNI_SHADOW_SAMPLER map, vec3 direction) {
	vec3 size = abs(direction);
	float distance = max(size.x, max(size.y, size.z));
	float bias = s_light_shadow_depth_bias.x / s_light_shadow_iradius.x;
	vec2 range = s_light_shadow_depth_range;
	float depth = range.y - 1.0 / (range.x * max(distance - bias, 1e-6));
	#ifdef QUALITY_HIGH
		return shadowShade(texture(map, vec4(shadowOmniLayer(direction), depth)));
	#else
		return shadowShade(texture(map, vec4(direction, depth)));
	#endif
}
