/* Mesh surfaces into the auxiliary buffer: the material's "glow_scale" colour marks the pixels
 * the surface covers, for the post effects that read the buffer.
 */

##version 150

uniform vec4 glow_scale;

out vec4 s_frag_color;

void main() {
	s_frag_color = glow_scale;
}
