/* What the fog volumes share, for Direct3D, as common/volume.glsl tells: the fog's colour
 * ("volume_color", density in a) over the length of a view ray inside the volume, cut short at
 * the scene's surface in the deferred depth buffer (s_texture_0, read at the pixel; where nothing
 * was drawn, the far clip distance), faded with the object's distance ("s_volume_fade"). A view
 * ray runs from the eye (t = 0) through the fragment's camera-space point p (t = 1).
 */

#include <core/shaders/hlsl/common/deferred.hlsl>

DEFERRED_TEXTURE_2D(0);
float4 s_viewport;
float4 s_depth_range;
float s_volume_fade;
float4 volume_color;

// The fog between t = enter and t = leave on the ray through the camera-space point; "pixel"
// the fragment's window position.
float4 volumeFog(float4 pixel, float3 camera, float enter, float leave) {
	float depth = deferredDepth(TEXTURE_ARGUMENT(0), PIXEL_CENTER(pixel) * s_viewport.zw) * s_depth_range.y;
	if (depth <= 0.0)
		depth = s_depth_range.y;
	float scene = depth / max(-camera.z, 1e-6);
	float inside = max(min(leave, scene) - max(enter, 0.0), 0.0) * length(camera);
	return float4(volume_color.rgb, (1.0 - exp(-volume_color.a * inside)) * s_volume_fade);
}
