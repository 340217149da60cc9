// Particle quads in clip space: the texture coordinate in red and green, the age's high byte in
// blue.
#ifdef VERTEX
##version 150
in vec4 s_attribute_0;
in vec4 s_attribute_1;
out vec4 v_colour;
void main() {
    gl_Position = vec4(s_attribute_0.xy, 0.0, 1.0);
    v_colour = vec4(s_attribute_1.xy, s_attribute_1.w, 1.0);
}
#endif
#ifdef FRAGMENT
##version 150
in vec4 v_colour;
out vec4 s_frag_color;
void main() { s_frag_color = v_colour; }
#endif
