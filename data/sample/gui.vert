/* The vertex stage of the sample's GUI panel. The panel hands every GUI batch's transform, from
 * GUI pixels to camera space, as three rows in "s_gui_transform".
 *
 * Attribute 0: position in GUI pixels; attribute 1: the four texture coordinates of the
 * fixed-function batches; attribute 2: the colour as normalised bytes.
 */

##version 150

uniform mat4 s_projection;
uniform vec4 s_gui_transform[3];

in vec4 s_attribute_0;
in vec4 s_attribute_1;
in vec4 s_attribute_2;

out vec4 s_texcoord_0;
out vec4 s_texcoord_1;

void main() {
	mat4x3 transform = transpose(mat3x4(s_gui_transform[0], s_gui_transform[1], s_gui_transform[2]));
	gl_Position = s_projection * vec4(transform * vec4(s_attribute_0.xyz, 1.0), 1.0);
	s_texcoord_0 = s_attribute_1;
	s_texcoord_1 = s_attribute_2;
}
