// A skinned mesh in its bind pose, coloured by each vertex's bone positions, weights and
// tangent sign times the texture (the twin of skinned_bind_pose.hlsl).
#ifdef VERTEX
##version 150
in vec4 s_attribute_0;
in vec4 s_attribute_1;
in vec4 s_attribute_2;
in vec4 s_attribute_3;
in vec4 s_attribute_4;
in vec4 s_attribute_5;
out vec2 uv;
out vec4 colour;
void main() {
    gl_Position = vec4(s_attribute_0.xy, s_attribute_4.w, 1.0);
    uv = s_attribute_3.xy;
    colour = vec4(s_attribute_2.x * 0.5 + s_attribute_1.y * 0.0625,
                  s_attribute_2.y + s_attribute_1.z * 0.0625,
                  s_attribute_2.z + s_attribute_2.w + s_attribute_1.w * 0.0625,
                  0.5 + s_attribute_5.w * 0.25);
}
#endif
#ifdef FRAGMENT
##version 150
uniform sampler2D s_texture_0;
in vec2 uv;
in vec4 colour;
out vec4 s_frag_color;
void main() { s_frag_color = colour * texture(s_texture_0, uv); }
#endif
