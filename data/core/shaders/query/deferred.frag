/* The query box counted against the depth buffer: the pass writes no colour, only the samples
 * that pass the depth test count.
 */

##version 150

out vec4 s_frag_color;

void main() {
	s_frag_color = vec4(0.0);
}
