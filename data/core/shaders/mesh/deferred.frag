/* Mesh surfaces into the deferred buffers, as the deferred lights and the screen-space passes
 * read them (common/deferred.glsl): the linear depth over the far clip distance, the surface
 * colour in rgb with no glow in alpha, and the camera-space normal with the surface's specular
 * power (s_material_shading.z: its material's, as it scales a light's).
 *
 * With EMISSION the surface glows: the colour's alpha carries "glow_scale", which the glow pass
 * multiplies the lit screen by. The surface colour is as common/surface.glsl tells; the
 * deferred pass does not blend, so its alpha plays no part here.
 *
 * With HAS_DEFERRED_PARALLAX the fourth buffer takes how far parallax moved the surface's
 * texture coordinates, over two around a half in red and green, and the height that moved them
 * in blue: nothing moved on a surface without parallax.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/mesh/deferred.frag>
#else

##version 150

#include <core/shaders/common/deferred.glsl>
#include <core/shaders/common/surface.glsl>

uniform vec4 s_depth_range;
uniform vec3 s_material_shading;

#ifdef EMISSION
	uniform vec4 glow_scale;
#endif

out vec4 s_frag_data_0;
out vec4 s_frag_data_1;
out vec4 s_frag_data_2;
#ifdef HAS_DEFERRED_PARALLAX
	out vec4 s_frag_data_3;
#endif

void main() {
	s_frag_data_0 = deferredDepthEncode(-s_texcoord_1.z / s_depth_range.y);
	#ifdef EMISSION
		s_frag_data_1 = vec4(surfaceColor().rgb, glow_scale.x);
	#else
		s_frag_data_1 = vec4(surfaceColor().rgb, 0.0);
	#endif
	s_frag_data_2 = deferredNormalEncode(surfaceNormal(), s_material_shading.z);
	#ifdef HAS_DEFERRED_PARALLAX
		#ifdef SURFACE_PARALLAX
			vec3 parallax = surfaceParallax();
		#else
			vec3 parallax = vec3(0.0);
		#endif
		s_frag_data_3 = vec4(clamp(parallax.xy * 0.5 + 0.5, 0.0, 1.0), clamp(parallax.z, 0.0, 1.0), 1.0);
	#endif
}

#endif
