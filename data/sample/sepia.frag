/* The sample's post effect: the screen's brightness in warm greys.
 *
 * s_texture_0: the screen.
 */

##version 150

uniform sampler2D s_texture_0;

in vec2 s_texcoord_0;

out vec4 s_frag_color;

void main() {
	vec4 color = texture(s_texture_0, s_texcoord_0);
	float grey = dot(color.rgb, vec3(0.299, 0.587, 0.114));
	s_frag_color = vec4(grey * vec3(1.07, 0.74, 0.43), color.a);
}
