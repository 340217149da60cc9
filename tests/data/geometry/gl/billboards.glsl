// Billboards spread from their centre by corner and size, coloured by depth and the texture
// coordinate, half translucent.
#ifdef VERTEX
##version 150
in vec4 s_attribute_0;
in vec4 s_attribute_1;
in vec4 s_attribute_2;
out vec4 v_colour;
void main() {
    gl_Position = vec4(s_attribute_0.xy + (s_attribute_2.xy - 0.5) * s_attribute_1.xy, 0.0, 1.0);
    v_colour = vec4(s_attribute_0.z, 1.0 - s_attribute_0.z, s_attribute_2.z, 0.5);
}
#endif
#ifdef FRAGMENT
##version 150
in vec4 v_colour;
out vec4 s_frag_color;
void main() { s_frag_color = v_colour; }
#endif
