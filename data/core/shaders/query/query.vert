/* The bound box of an occlusion query: its corners come in camera space already.
 *
 * Attributes: 0 position.
 */

##version 150

uniform mat4 s_projection;

in vec4 s_attribute_0;

void main() {
	gl_Position = s_projection * vec4(s_attribute_0.xyz, 1.0);
}
