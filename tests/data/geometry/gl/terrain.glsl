// Terrain vertices: column and row placed by grid (scale x, y; offset x, y), the height over
// 0..65535 in red and the fourth value in green.
#ifdef VERTEX
##version 150
uniform vec4 grid;
in vec4 s_attribute_0;
out vec4 v_colour;
void main() {
    gl_Position = vec4(s_attribute_0.xy * grid.xy + grid.zw, 0.0, 1.0);
    v_colour = vec4(s_attribute_0.z / 65535.0, s_attribute_0.w, 0.5, 1.0);
}
#endif
#ifdef FRAGMENT
##version 150
in vec4 v_colour;
out vec4 s_frag_color;
void main() { s_frag_color = v_colour; }
#endif
