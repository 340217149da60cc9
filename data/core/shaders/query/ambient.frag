/* The query box shown for debugging, in a half-transparent red that stands out of any scene.
 */

##version 150

out vec4 s_frag_color;

void main() {
	s_frag_color = vec4(1.0, 0.0, 0.0, 0.5);
}
