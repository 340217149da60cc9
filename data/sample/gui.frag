/* The fragment stage of the sample's GUI panel: the shading the widgets and Flash movies draw
 * with on the screen. Widgets give a fourth texture coordinate of 0 and read the texture at
 * (s, t); a movie's radial gradient gives 1 and reads its colour ramp at twice the distance from
 * the focal point (p, 0.5).
 *
 * s_texture_0: the batch's texture.
 */

##version 150

uniform sampler2D s_texture_0;

in vec4 s_texcoord_0;
in vec4 s_texcoord_1;

out vec4 s_frag_color;

void main() {
	vec4 image = texture(s_texture_0, s_texcoord_0.xy);
	float radius = 2.0 * length(s_texcoord_0.xy - vec2(s_texcoord_0.z, 0.5));
	vec4 ramp = texture(s_texture_0, vec2(radius, 0.5));
	s_frag_color = mix(image, ramp, s_texcoord_0.w) * s_texcoord_1;
}
