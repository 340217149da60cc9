/* Mesh surfaces into the deferred buffers, as the deferred lights and the screen-space passes
 * read them (common/deferred.glsl): the linear depth over the far clip distance, the surface
 * colour in rgb with no glow in alpha, and the camera-space normal.
 *
 * With EMISSION the surface glows: the colour's alpha carries "glow_scale", which the glow pass
 * multiplies the lit screen by. The surface colour is as common/surface.glsl tells; the
 * deferred pass does not blend, so its alpha plays no part here.
 */

##version 150

#include <core/shaders/common/deferred.glsl>
#include <core/shaders/common/surface.glsl>

uniform vec4 s_depth_range;

#ifdef EMISSION
	uniform vec4 glow_scale;
#endif

out vec4 s_frag_data_0;
out vec4 s_frag_data_1;
out vec4 s_frag_data_2;

void main() {
	s_frag_data_0 = deferredDepthEncode(-s_texcoord_1.z / s_depth_range.y);
	#ifdef EMISSION
		s_frag_data_1 = vec4(surfaceColor().rgb, glow_scale.x);
	#else
		s_frag_data_1 = vec4(surfaceColor().rgb, 0.0);
	#endif
	s_frag_data_2 = deferredNormalEncode(s_texcoord_2);
}
