/* Mesh surfaces casting shadows, as mesh/shadow.frag: the shadow maps keep the depth the
 * rasteriser writes, so the program gives no colour.
 */

#ifdef FRAGMENT

#include <core/shaders/hlsl/common/varyings.hlsl>

void main(SurfaceVaryings input) {
}

#endif
