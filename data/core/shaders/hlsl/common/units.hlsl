/* The texture slots that the surface programs read the render's own textures from, for
 * Direct3D, as common/units.glsl tells: the ambient pass's deferred buffers on 1 and 2, a light
 * pass's image, translucent colour and shadow depth on 1 to 3; with TERRAIN (whose own textures
 * take 0 to 10) the deferred buffers on 11 and 12 and a light's on 13 to 15. The units are
 * numbers for common/textures.hlsl; the shadow depth comes with its sampler's name and both
 * registers.
 */

#ifdef TERRAIN
	#define DEFERRED_OCCLUSION_UNIT 11
	#define DEFERRED_LIGHT_UNIT 12
	#define LIGHT_IMAGE_UNIT 13
	#define LIGHT_COLOR_UNIT 14
	#define LIGHT_DEPTH s_texture_15
	#define LIGHT_DEPTH_SAMPLER s_sampler_15
	#define LIGHT_DEPTH_SLOTS t15
	#define LIGHT_DEPTH_SAMPLER_SLOTS s15
#else
	#define DEFERRED_OCCLUSION_UNIT 1
	#define DEFERRED_LIGHT_UNIT 2
	#define LIGHT_IMAGE_UNIT 1
	#define LIGHT_COLOR_UNIT 2
	#define LIGHT_DEPTH s_texture_3
	#define LIGHT_DEPTH_SAMPLER s_sampler_3
	#define LIGHT_DEPTH_SLOTS t3
	#define LIGHT_DEPTH_SAMPLER_SLOTS s3
#endif
