/* What the fog volumes share: the fog's colour ("volume_color": rgb, and in a its density, the
 * part of the light that a unit of the fog takes away being 1 - e^-density) over the length of
 * a view ray inside the volume, cut short where the ray meets the scene's surface in the
 * deferred depth buffer (s_texture_0; where nothing was drawn, the far clip distance), and
 * faded with the object's distance ("s_volume_fade").
 *
 * A view ray is the line from the eye through the fragment's camera-space point p, measured by
 * t: t = 0 at the eye, t = 1 at p.
 */

#include <core/shaders/common/deferred.glsl>

uniform DEFERRED_SAMPLER s_texture_0;
uniform vec4 s_viewport;
uniform vec4 s_depth_range;
uniform float s_volume_fade;
uniform vec4 volume_color;

// The fog between t = enter and t = leave on the ray through the camera-space point.
vec4 volumeFog(vec3 point, float enter, float leave) {
	float depth = deferredDepth(s_texture_0, gl_FragCoord.xy * s_viewport.zw) * s_depth_range.y;
	if (depth <= 0.0)
		depth = s_depth_range.y;
	float scene = depth / max(-point.z, 1e-6);
	float inside = max(min(leave, scene) - max(enter, 0.0), 0.0) * length(point);
	return vec4(volume_color.rgb, (1.0 - exp(-volume_color.a * inside)) * s_volume_fade);
}
