/* The texture units that the surface programs read the render's own textures from: the
 * deferred buffers of the ambient pass on units 1 and 2, a light pass's image, translucent
 * colour and shadow depth on units 1 to 3. A terrain binds textures of its own to units 0 to 10
 * as it draws (its surface's diffuse, normal and mask, then two for each of four layers), so
 * with TERRAIN they follow those: the deferred buffers on 11 and 12, a light's on 13 to 15.
 * The materials bind them there.
 */

#ifdef TERRAIN
	#define DEFERRED_OCCLUSION s_texture_11
	#define DEFERRED_LIGHT s_texture_12
	#define LIGHT_IMAGE s_texture_13
	#define LIGHT_COLOR s_texture_14
	#define LIGHT_DEPTH s_texture_15
#else
	#define DEFERRED_OCCLUSION s_texture_1
	#define DEFERRED_LIGHT s_texture_2
	#define LIGHT_IMAGE s_texture_1
	#define LIGHT_COLOR s_texture_2
	#define LIGHT_DEPTH s_texture_3
#endif
