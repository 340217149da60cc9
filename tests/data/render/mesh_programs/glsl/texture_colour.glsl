// A static mesh's vertices moved by the rows of a transform, drawn as colour times texture
// (the twin of texture_colour.hlsl).
#ifdef VERTEX
##version 150
in vec4 s_attribute_0;
in vec4 s_attribute_1;
in vec4 s_attribute_2;
uniform vec4 row_x;
uniform vec4 row_y;
uniform vec4 row_z;
uniform vec4 row_w;
out vec2 uv;
void main() {
    vec4 position = vec4(s_attribute_0.xy, s_attribute_2.w, 1.0);
    gl_Position = vec4(dot(row_x, position), dot(row_y, position), dot(row_z, position),
                       dot(row_w, position));
    uv = s_attribute_1.xy;
}
#endif
#ifdef FRAGMENT
##version 150
uniform vec4 colour;
uniform sampler2D s_texture_0;
in vec2 uv;
out vec4 s_frag_color;
void main() { s_frag_color = colour * texture(s_texture_0, uv); }
#endif
