/* The shadow maps of the light programs, for Direct3D, as common/shadow.glsl tells: the lit
 * fraction from the map's comparison (its sampler SHADOW_SAMPLER compares less-or-equal), with
 * USE_SHADOW_KERNEL twelve more samples on two rings; the light towards the shadow ambient
 * (s_light_shadow_iradius.y) where hidden, SHOW_PENUMBRA marking the penumbra red. Projected
 * lights read their map through "s_light_shadow_projection"; world lights the atlas of four
 * splits (SHOW_SPLITS tints them); omni lights a cube of depths (QUALITY_HIGH: an array of its
 * six faces) along the world direction from "s_light_shadow_offset".
 */

float4 s_light_shadow_iradius;
float3 s_light_shadow_depth_bias;

// The map's comparison sampler, on the slot of its texture: 3 in the surfaces' light passes; a
// program whose map lies elsewhere declares its own and names it before the include.
#ifndef SHADOW_SAMPLER
	#define SHADOW_SAMPLER s_sampler_3
	SamplerComparisonState s_sampler_3 : register(s3);
#endif

// The kernel's offsets over its outer radius: the inner ring at half of it, the outer ring at
// its whole, turned against each other.
static const float2 SHADOW_KERNEL[12] = {float2(0.5, 0.0), float2(0.0, 0.5), float2(-0.5, 0.0), float2(0.0, -0.5),
	float2(0.92388, 0.38268), float2(0.38268, 0.92388), float2(-0.38268, 0.92388), float2(-0.92388, 0.38268),
	float2(-0.92388, -0.38268), float2(-0.38268, -0.92388), float2(0.38268, -0.92388), float2(0.92388, -0.38268)};

// The kernel's offset number i in map texture coordinates.
float2 shadowKernelOffset(int i) {
	return SHADOW_KERNEL[i] * s_light_shadow_iradius.w;
}

// The light's factor for a lit fraction of 0 (hidden) to 1 (lit).
float3 shadowShade(float lit) {
	#ifdef SHOW_PENUMBRA
		if (lit > 0.002 && lit < 0.998)
			return float3(1.0, 0.0, 0.0);
	#endif
	return lerp(s_light_shadow_iradius.y, 1.0, lit);
}

// The lit fraction at the map coordinates (depth in z), the kernel's samples kept within the
// rectangle low to high.
float shadowLit2D(Texture2D map, float3 coord, float2 low, float2 high) {
	float lit = map.SampleCmp(SHADOW_SAMPLER, coord.xy, coord.z);
	#ifdef USE_SHADOW_KERNEL
		for (int i = 0; i < 12; i++)
			lit += map.SampleCmp(SHADOW_SAMPLER, clamp(coord.xy + shadowKernelOffset(i), low, high), coord.z);
		lit /= 13.0;
	#endif
	return lit;
}

/* Projected lights.
 */

float4x4 s_light_shadow_projection;

float3 shadowProj(Texture2D map, float3 position) {
	float4 coord = mul(s_light_shadow_projection, float4(position, 1.0));
	coord.xyz /= coord.w;
	coord.z -= s_light_shadow_depth_bias.x;
	return shadowShade(shadowLit2D(map, coord.xyz, 0.0, 1.0));
}

/* World lights.
 */

float4x4 s_light_shadow_projections[4];

static const float2 SHADOW_CORNERS[4] = {float2(0.0, 0.0), float2(0.5, 0.0), float2(0.0, 0.5), float2(0.5, 0.5)};

// Where the camera-space point falls in the atlas, its depth in z and its split in w; -1
// outside every split.
float4 shadowWorldCoord(float3 position) {
	for (int i = 0; i < 4; i++) {
		float4 coord = mul(s_light_shadow_projections[i], float4(position, 1.0));
		coord.xyz /= coord.w;
		float2 quadrant = coord.xy - SHADOW_CORNERS[i];
		if (all(quadrant >= 0.0) && all(quadrant <= 0.5) && coord.z <= 1.0)
			return float4(coord.xyz, float(i));
	}
	return -1.0;
}

static const float3 SHADOW_SPLIT_TINTS[4] = {float3(1.0, 0.0, 0.0), float3(0.0, 1.0, 0.0),
	float3(0.0, 0.0, 1.0), float3(1.0, 1.0, 0.0)};

float3 shadowWorld(Texture2D map, float4 coord) {
	if (coord.x < 0.0)
		return 1.0;
	// The split's quadrant, less half a texel of the atlas, holds its kernel.
	float2 low = float2(fmod(coord.w, 2.0), floor(coord.w / 2.0)) * 0.5;
	uint width, height;
	map.GetDimensions(width, height);
	float2 margin = 0.5 / float2(width, height);
	float3 shade = shadowShade(shadowLit2D(map, float3(coord.xy, coord.z - s_light_shadow_depth_bias.x),
		low + margin, low + 0.5 - margin));
	#ifdef SHOW_SPLITS
		shade *= SHADOW_SPLIT_TINTS[int(coord.w)];
	#endif
	return shade;
}

/* Omni lights.
 */

#ifdef QUALITY_HIGH
	#define OMNI_SHADOW_TEXTURE Texture2DArray
#else
	#define OMNI_SHADOW_TEXTURE TextureCube
#endif

float3 s_light_shadow_offset;
float2 s_light_shadow_depth_range;

// The face that a cube lookup along d takes, by the cube map's own rule (the largest component
// picks the face, the other two over its size give the coordinates): its texture coordinates,
// and its layer in z.
float3 shadowOmniLayer(float3 d) {
	float3 size = abs(d);
	float3 face;
	float major;
	if (size.x >= size.y && size.x >= size.z) {
		face = d.x > 0.0 ? float3(-d.z, -d.y, 0.0) : float3(d.z, -d.y, 1.0);
		major = size.x;
	} else if (size.y >= size.z) {
		face = d.y > 0.0 ? float3(d.x, d.z, 2.0) : float3(d.x, -d.z, 3.0);
		major = size.y;
	} else {
		face = d.z > 0.0 ? float3(d.x, -d.y, 4.0) : float3(-d.x, -d.y, 5.0);
		major = size.z;
	}
	return float3(face.xy / major * 0.5 + 0.5, face.z);
}

float shadowOmniLit(OMNI_SHADOW_TEXTURE map, float3 direction, float depth) {
	#ifdef QUALITY_HIGH
		return map.SampleCmp(SHADOW_SAMPLER, shadowOmniLayer(direction), depth);
	#else
		return map.SampleCmp(SHADOW_SAMPLER, direction, depth);
	#endif
}

// The point's depth as the face that a lookup along it stores it: its distance along that
// face's axis, so that a kernel sample reading the next face is compared along the point's own.
float shadowOmniDepth(float3 p, float3 lookup) {
	float3 size = abs(lookup);
	float3 along = abs(p);
	float distance = size.x >= size.y && size.x >= size.z ? along.x : size.y >= size.z ? along.y : along.z;
	float bias = s_light_shadow_depth_bias.x / s_light_shadow_iradius.x;
	float2 range = s_light_shadow_depth_range;
	return range.y - 1.0 / (range.x * max(distance - bias, 1e-6));
}

// direction: from the shadow origin to the point, in world axes.
float3 shadowOmni(OMNI_SHADOW_TEXTURE map, float3 direction) {
	float lit = shadowOmniLit(map, direction, shadowOmniDepth(direction, direction));
	#ifdef USE_SHADOW_KERNEL
		// A face's texture coordinates run over twice the distance along its axis, so an offset
		// in the map is twice as long times that distance across the direction.
		float3 size = abs(direction);
		float distance = max(size.x, max(size.y, size.z));
		float3 axis = size.x >= size.y && size.x >= size.z ? float3(1.0, 0.0, 0.0)
			: size.y >= size.z ? float3(0.0, 1.0, 0.0) : float3(0.0, 0.0, 1.0);
		float3 u = normalize(cross(axis, direction));
		float3 v = normalize(cross(direction, u));
		for (int i = 0; i < 12; i++) {
			float2 offset = shadowKernelOffset(i) * 2.0 * distance;
			float3 lookup = direction + u * offset.x + v * offset.y;
			lit += shadowOmniLit(map, lookup, shadowOmniDepth(direction, lookup));
		}
		lit /= 13.0;
	#endif
	return shadowShade(lit);
}
