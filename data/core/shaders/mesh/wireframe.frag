/* Mesh surfaces in the renderer's solid colour: white for the wireframe of the triangles, the
 * highlight's own colour when the visualizer marks a surface.
 */

##version 150

uniform vec4 s_solid_color;

out vec4 s_frag_color;

void main() {
	s_frag_color = s_solid_color;
}
