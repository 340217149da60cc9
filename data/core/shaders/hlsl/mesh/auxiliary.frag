/* Mesh surfaces into the auxiliary buffer, as mesh/auxiliary.frag: the material's "glow_scale"
 * colour marks the pixels the surface covers.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/varyings.hlsl>

float4 glow_scale;

float4 main(SurfaceVaryings input) : SV_TARGET {
	return glow_scale;
}

#endif
