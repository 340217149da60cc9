/* Bokeh, the fragment stage: the sprite's disc in the block's light; the square's corners
 * outside it are dropped.
 */

// The Direct3D back ends draw the HLSL twin; OpenGL draws the text below.
#if defined(DIRECT3D11) || defined(DIRECT3D9)
	#ifndef FRAGMENT
		#define FRAGMENT
	#endif
	#include <core/shaders/hlsl/post/hdr_bokeh.frag>
#else

##version 150

in vec2 s_texcoord_0;
flat in vec4 s_bokeh_color;

out vec4 s_frag_color;

void main() {
	if (dot(s_texcoord_0, s_texcoord_0) > 1.0)
		discard;
	s_frag_color = s_bokeh_color;
}

#endif
