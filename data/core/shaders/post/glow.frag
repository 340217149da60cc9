/* What glows, at half size: the screen where the surface marks its colour as emissive (the
 * deferred colour's alpha), above "threshold".
 *
 * s_texture_0: screen colour; s_texture_1: depth; s_texture_2: deferred colour.
 */

##version 150

#include <core/shaders/common/deferred.glsl>

uniform sampler2D s_texture_0;
uniform DEFERRED_SAMPLER s_texture_2;

uniform vec4 threshold;

in vec2 s_texcoord_0;

out vec4 s_frag_color;

void main() {
	vec4 color = texture(s_texture_0, s_texcoord_0) * deferredTexel(s_texture_2, s_texcoord_0).a;
	s_frag_color = max(color - threshold, vec4(0.0));
}
