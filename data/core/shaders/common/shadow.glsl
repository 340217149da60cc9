/* The shadow maps as every light program reads them, deferred and forward alike.
 *
 * A depth map is made with depth comparison on, so it is read through a shadow sampler: the
 * texture unit compares the point's own depth in the map, moved towards the light by the bias,
 * with the stored depth (less or equal: lit), and its linear filter blends the answers of the
 * four nearest texels. A plain sampler on such a map reads nothing defined.
 *
 * With USE_SHADOW_KERNEL the answer is the mean of a percentage-closer kernel: the point itself,
 * four samples on a ring of radius s_light_shadow_iradius.z and eight on a ring of radius
 * s_light_shadow_iradius.w around it in the map (twice and four times the light's softness in
 * map texels), so the penumbra widens with the softness. Without it the shadow's edge is the
 * one texel of the linear filter.
 *
 * Each reader returns the light's factor per channel: from the shadow ambient, hidden, to 1,
 * lit. With SHOW_PENUMBRA the points that are neither wholly lit nor wholly hidden show in red
 * at full light; with SHOW_SPLITS a world light's splits tint what they cover red, green, blue
 * and yellow, nearest first.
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

// The kernel's offsets over its outer radius: the inner ring at half of it, the outer ring at
// its whole, turned against each other.
const vec2 SHADOW_KERNEL[12] = vec2[12](vec2(0.5, 0.0), vec2(0.0, 0.5), vec2(-0.5, 0.0), vec2(0.0, -0.5),
	vec2(0.92388, 0.38268), vec2(0.38268, 0.92388), vec2(-0.38268, 0.92388), vec2(-0.92388, 0.38268),
	vec2(-0.92388, -0.38268), vec2(-0.38268, -0.92388), vec2(0.38268, -0.92388), vec2(0.92388, -0.38268));

// The kernel's offset number i in map texture coordinates.
vec2 shadowKernelOffset(int i) {
	return SHADOW_KERNEL[i] * s_light_shadow_iradius.w;
}

// The light's factor for a lit fraction of 0 (hidden) to 1 (lit).
vec3 shadowShade(float lit) {
	#ifdef SHOW_PENUMBRA
		if (lit > 0.002 && lit < 0.998)
			return vec3(1.0, 0.0, 0.0);
	#endif
	return vec3(mix(s_light_shadow_iradius.y, 1.0, lit));
}

// The lit fraction at the map coordinates (depth in z), the kernel's samples kept within the
// rectangle low to high.
float shadowLit2D(sampler2DShadow map, vec3 coord, vec2 low, vec2 high) {
	float lit = texture(map, coord);
	#ifdef USE_SHADOW_KERNEL
		for (int i = 0; i < 12; i++)
			lit += texture(map, vec3(clamp(coord.xy + shadowKernelOffset(i), low, high), coord.z));
		lit /= 13.0;
	#endif
	return lit;
}

/* Projected lights.
 */

uniform mat4 s_light_shadow_projection;

vec3 shadowProj(sampler2DShadow map, vec3 position) {
	vec4 coord = s_light_shadow_projection * vec4(position, 1.0);
	coord.xyz /= coord.w;
	coord.z -= s_light_shadow_depth_bias.x;
	return shadowShade(shadowLit2D(map, coord.xyz, vec2(0.0), vec2(1.0)));
}

/* World lights.
 */

uniform mat4 s_light_shadow_projections[4];

// Where the camera-space point falls in the atlas, its depth in z and its split in w; -1
// outside every split.
vec4 shadowWorldCoord(vec3 position) {
	const vec2 corners[4] = vec2[4](vec2(0.0, 0.0), vec2(0.5, 0.0), vec2(0.0, 0.5), vec2(0.5, 0.5));
	for (int i = 0; i < 4; i++) {
		vec4 coord = s_light_shadow_projections[i] * vec4(position, 1.0);
		coord.xyz /= coord.w;
		vec2 quadrant = coord.xy - corners[i];
		if (all(greaterThanEqual(quadrant, vec2(0.0))) && all(lessThanEqual(quadrant, vec2(0.5))) &&
			coord.z <= 1.0)
			return vec4(coord.xyz, float(i));
	}
	return vec4(-1.0);
}

vec3 shadowWorld(sampler2DShadow map, vec4 coord) {
	if (coord.x < 0.0)
		return vec3(1.0);
	// The split's quadrant, less half a texel of the atlas, holds its kernel.
	vec2 low = vec2(mod(coord.w, 2.0), floor(coord.w / 2.0)) * 0.5;
	vec2 margin = 0.5 / vec2(textureSize(map, 0));
	vec3 shade = shadowShade(shadowLit2D(map, vec3(coord.xy, coord.z - s_light_shadow_depth_bias.x),
		low + margin, low + 0.5 - margin));
	#ifdef SHOW_SPLITS
		const vec3 tints[4] = vec3[4](vec3(1.0, 0.0, 0.0), vec3(0.0, 1.0, 0.0), vec3(0.0, 0.0, 1.0), vec3(1.0, 1.0, 0.0));
		shade *= tints[int(coord.w)];
	#endif
	return shade;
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

float shadowOmniLit(OMNI_SHADOW_SAMPLER map, vec3 direction, float depth) {
	#ifdef QUALITY_HIGH
		return texture(map, vec4(shadowOmniLayer(direction), depth));
	#else
		return texture(map, vec4(direction, depth));
	#endif
}

// The point's depth as the face that a lookup along it stores it: its distance along that
// face's axis. A kernel sample near a face's edge may read the next face, which measures along
// another axis; compared with the distance along the point's own face, a floor seen there would
// shadow itself in a line along every edge of the cube.
float shadowOmniDepth(vec3 point, vec3 lookup) {
	vec3 size = abs(lookup);
	vec3 along = abs(point);
	float distance = size.x >= size.y && size.x >= size.z ? along.x : size.y >= size.z ? along.y : along.z;
	float bias = s_light_shadow_depth_bias.x / s_light_shadow_iradius.x;
	vec2 range = s_light_shadow_depth_range;
	return range.y - 1.0 / (range.x * max(distance - bias, 1e-6));
}

// direction: from the shadow origin to the point, in world axes.
vec3 shadowOmni(OMNI_SHADOW_SAMPLER map, vec3 direction) {
	float lit = shadowOmniLit(map, direction, shadowOmniDepth(direction, direction));
	#ifdef USE_SHADOW_KERNEL
		// A face's texture coordinates run over twice the distance along its axis, so an offset
		// in the map is twice as long times that distance across the direction.
		vec3 size = abs(direction);
		float distance = max(size.x, max(size.y, size.z));
		vec3 axis = size.x >= size.y && size.x >= size.z ? vec3(1.0, 0.0, 0.0)
			: size.y >= size.z ? vec3(0.0, 1.0, 0.0) : vec3(0.0, 0.0, 1.0);
		vec3 u = normalize(cross(axis, direction));
		vec3 v = normalize(cross(direction, u));
		for (int i = 0; i < 12; i++) {
			vec2 offset = shadowKernelOffset(i) * 2.0 * distance;
			vec3 lookup = direction + u * offset.x + v * offset.y;
			lit += shadowOmniLit(map, lookup, shadowOmniDepth(direction, lookup));
		}
		lit /= 13.0;
	#endif
	return shadowShade(lit);
}
