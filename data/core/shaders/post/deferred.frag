/* The deferred surfaces lit: the light buffer holds what the lights added, the ambient buffer
 * how much of the ambient light reaches each pixel.
 *
 * s_texture_0: colour; s_texture_1: normal; s_texture_2: ambient; s_texture_3: light.
 */

##version 150

uniform sampler2D s_texture_0;
uniform sampler2D s_texture_2;
uniform sampler2D s_texture_3;

uniform vec4 s_ambient_color;

in vec2 s_texcoord_0;

out vec4 s_frag_color;

void main() {
	vec4 color = texture(s_texture_0, s_texcoord_0);
	float ambient = texture(s_texture_2, s_texcoord_0).r;
	vec3 light = texture(s_texture_3, s_texcoord_0).rgb;
	s_frag_color = vec4(color.rgb * s_ambient_color.rgb * ambient + light, color.a);
}
