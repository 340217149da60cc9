// A dynamic mesh of positions (attribute 0) and colours (attribute 1) drawn as they are (the
// twin of vertex_colour.hlsl).
#ifdef VERTEX
##version 150
in vec4 s_attribute_0;
in vec4 s_attribute_1;
out vec4 shade;
void main() {
    gl_Position = vec4(s_attribute_0.xyz, 1.0);
    shade = s_attribute_1;
}
#endif
#ifdef FRAGMENT
##version 150
in vec4 shade;
out vec4 s_frag_color;
void main() { s_frag_color = shade; }
#endif
