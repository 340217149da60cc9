/* The composite as a plain copy of the screen: the engine's own copy program of each back end.
 *
 * s_texture_0: the screen.
 */

#ifdef OPENGL
	#include <core/shaders/post/copy.frag>
#else
	#define FRAGMENT
	#include <core/shaders/hlsl/post/copy.frag>
#endif
