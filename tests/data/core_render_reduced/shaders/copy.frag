/* The composite as a plain copy of the screen: the engine's own copy program of each back end.
 *
 * s_texture_0: the screen.
 */

#ifdef OPENGL
	#include <core/shaders/post/copy.frag>
#elif DIRECT3D9
ps.3.0
dcl_texcoord0 v0.xy
dcl_2d s0
texld oC0, v0, s0
#else
	#define FRAGMENT
	#include <core/shaders/hlsl/post/copy.frag>
#endif
