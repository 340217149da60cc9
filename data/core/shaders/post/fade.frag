/* The fade colour over the whole target; the pass blends it by its alpha.
 */

##version 150

uniform vec4 color;

out vec4 s_frag_color;

void main() {
	s_frag_color = color;
}
