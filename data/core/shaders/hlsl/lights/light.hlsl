/* What the lights added over the deferred buffers share, for Direct3D: the screen triangle's
 * varyings, the deferred depth (s_texture_0) and normal (s_texture_2), and the camera-space point
 * of one sample of the pixel from the depth, "projection" and the far distance in
 * s_depth_range.y. The lighting functions take a surface's varyings for the anisotropic
 * highlight, which these passes never draw: theirs stay empty (NO_SURFACE).
 */

#include <core/shaders/hlsl/common/screen.hlsl>
#include <core/shaders/hlsl/common/varyings.hlsl>
#include <core/shaders/hlsl/common/deferred.hlsl>
#include <core/shaders/hlsl/common/lighting.hlsl>

DEFERRED_TEXTURE_2D(0);
DEFERRED_TEXTURE_2D(2);

float4 projection;
float4 s_depth_range;

static const SurfaceVaryings NO_SURFACE = (SurfaceVaryings)0;

float3 lightPosition(float2 uv, int index) {
	float depth = deferredDepth(TEXTURE_ARGUMENT(0), uv, index) * s_depth_range.y;
	return deferredPosition(projection, uv, depth);
}
