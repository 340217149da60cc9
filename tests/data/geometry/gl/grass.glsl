// Grass blades spread from their position by corner and size, coloured by the normal's x, the
// direction's y and the texture byte.
#ifdef VERTEX
##version 150
in vec4 s_attribute_0;
in vec4 s_attribute_1;
in vec4 s_attribute_2;
in vec4 s_attribute_3;
out vec4 v_colour;
void main() {
    gl_Position = vec4(s_attribute_0.xy + (s_attribute_3.xy - 0.5) * s_attribute_0.w, 0.0, 1.0);
    v_colour = vec4(s_attribute_1.x, s_attribute_2.y, s_attribute_3.w, 1.0);
}
#endif
#ifdef FRAGMENT
##version 150
in vec4 v_colour;
out vec4 s_frag_color;
void main() { s_frag_color = v_colour; }
#endif
