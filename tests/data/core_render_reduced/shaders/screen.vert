/* The screen triangle of the post passes: the engine's own program of each back end. */

#ifdef OPENGL
	#include <core/shaders/screen.vert>
#else
	#define VERTEX
	#include <core/shaders/hlsl/screen.vert>
#endif
