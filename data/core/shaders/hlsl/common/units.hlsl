/* The texture slots that the surface programs read the render's own textures from, for
 * Direct3D, as common/units.glsl tells: the ambient pass's deferred buffers on 1 and 2, a light
 * pass's image, translucent colour and shadow depth on 1 to 3; with TERRAIN (whose own textures
 * take 0 to 10) the deferred buffers on 11 and 12 and a light's on 13 to 15. Each name comes with
 * its sampler's name and both registers.
 */

#ifdef TERRAIN
	#define DEFERRED_OCCLUSION s_texture_11
	#define DEFERRED_OCCLUSION_SAMPLER s_sampler_11
	#define DEFERRED_OCCLUSION_SLOTS t11
	#define DEFERRED_OCCLUSION_SAMPLER_SLOTS s11
	#define DEFERRED_LIGHT s_texture_12
	#define DEFERRED_LIGHT_SAMPLER s_sampler_12
	#define DEFERRED_LIGHT_SLOTS t12
	#define DEFERRED_LIGHT_SAMPLER_SLOTS s12
	#define LIGHT_IMAGE s_texture_13
	#define LIGHT_IMAGE_SAMPLER s_sampler_13
	#define LIGHT_IMAGE_SLOTS t13
	#define LIGHT_IMAGE_SAMPLER_SLOTS s13
	#define LIGHT_COLOR s_texture_14
	#define LIGHT_COLOR_SAMPLER s_sampler_14
	#define LIGHT_COLOR_SLOTS t14
	#define LIGHT_COLOR_SAMPLER_SLOTS s14
	#define LIGHT_DEPTH s_texture_15
	#define LIGHT_DEPTH_SAMPLER s_sampler_15
	#define LIGHT_DEPTH_SLOTS t15
	#define LIGHT_DEPTH_SAMPLER_SLOTS s15
#else
	#define DEFERRED_OCCLUSION s_texture_1
	#define DEFERRED_OCCLUSION_SAMPLER s_sampler_1
	#define DEFERRED_OCCLUSION_SLOTS t1
	#define DEFERRED_OCCLUSION_SAMPLER_SLOTS s1
	#define DEFERRED_LIGHT s_texture_2
	#define DEFERRED_LIGHT_SAMPLER s_sampler_2
	#define DEFERRED_LIGHT_SLOTS t2
	#define DEFERRED_LIGHT_SAMPLER_SLOTS s2
	#define LIGHT_IMAGE s_texture_1
	#define LIGHT_IMAGE_SAMPLER s_sampler_1
	#define LIGHT_IMAGE_SLOTS t1
	#define LIGHT_IMAGE_SAMPLER_SLOTS s1
	#define LIGHT_COLOR s_texture_2
	#define LIGHT_COLOR_SAMPLER s_sampler_2
	#define LIGHT_COLOR_SLOTS t2
	#define LIGHT_COLOR_SAMPLER_SLOTS s2
	#define LIGHT_DEPTH s_texture_3
	#define LIGHT_DEPTH_SAMPLER s_sampler_3
	#define LIGHT_DEPTH_SLOTS t3
	#define LIGHT_DEPTH_SAMPLER_SLOTS s3
#endif
