/* Mesh surfaces in the renderer's solid colour, as mesh/wireframe.frag: the wireframe's white,
 * the highlight's colour of a surface the visualizer marks.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/varyings.hlsl>

float4 s_solid_color;

float4 main(SurfaceVaryings input) : SV_TARGET {
	return s_solid_color;
}

#endif
