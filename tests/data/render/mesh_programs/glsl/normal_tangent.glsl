// A static mesh's normal and tangent as its colour: red and green from the normal's x and y,
// blue from the tangent's x, alpha from the tangent's handedness (the twin of
// normal_tangent.hlsl).
#ifdef VERTEX
##version 150
in vec4 s_attribute_0;
in vec4 s_attribute_2;
in vec4 s_attribute_3;
uniform vec4 row_x;
uniform vec4 row_y;
uniform vec4 row_z;
uniform vec4 row_w;
out vec4 shade;
void main() {
    vec4 position = vec4(s_attribute_0.xy, s_attribute_2.w, 1.0);
    gl_Position = vec4(dot(row_x, position), dot(row_y, position), dot(row_z, position),
                       dot(row_w, position));
    shade = vec4(s_attribute_2.xy, s_attribute_3.xw) * 0.5 + 0.5;
}
#endif
#ifdef FRAGMENT
##version 150
in vec4 shade;
out vec4 s_frag_color;
void main() { s_frag_color = shade; }
#endif
