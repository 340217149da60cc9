#include "render/gl/GLFfpShaders.h"

namespace {

const char *const VERTEX = R"(#version 150
in vec4 s_attribute_0;
in vec4 s_attribute_1;
in vec4 s_attribute_2;
in vec4 s_attribute_3;
in vec4 s_attribute_4;
in vec4 s_attribute_5;
in vec4 s_attribute_6;
out vec4 s_texcoord;
out vec4 s_color;
void main() {
    // Attribute 0 holds three floats: its w reads as 1.
    gl_Position = vec4(dot(s_attribute_3, s_attribute_0), dot(s_attribute_4, s_attribute_0),
                       dot(s_attribute_5, s_attribute_0), dot(s_attribute_6, s_attribute_0));
    s_texcoord = s_attribute_1;
    s_color = s_attribute_2;
}
)";

// Every fragment program: its own shade() written to both outputs, so that a second colour
// attachment receives the same colour as the first.
#define FRAGMENT(body)                                                                            \
    "#version 150\n"                                                                              \
    "in vec4 s_texcoord;\n"                                                                       \
    "in vec4 s_color;\n"                                                                          \
    "out vec4 s_frag_data_0;\n"                                                                   \
    "out vec4 s_frag_data_1;\n"                                                                   \
    "vec4 shade();\n"                                                                             \
    "void main() {\n"                                                                             \
    "    vec4 colour = shade();\n"                                                                \
    "    s_frag_data_0 = colour;\n"                                                               \
    "    s_frag_data_1 = colour;\n"                                                               \
    "}\n" body

const char *const SHADERS[GLFfpShaders::NUM_SHADERS] = {
    VERTEX,
    FRAGMENT(R"(uniform sampler2D s_texture_0;
vec4 shade() { return texture(s_texture_0, s_texcoord.xy) * s_color; }
)"),
    // Sample 0 of a multisample texture: there is no filtering of those.
    FRAGMENT(R"(uniform sampler2DMS s_texture_0;
vec4 shade() {
    ivec2 texel = ivec2(vec2(textureSize(s_texture_0)) * s_texcoord.xy);
    return texelFetch(s_texture_0, texel, 0) * s_color;
}
)"),
    FRAGMENT(R"(uniform sampler2DShadow s_texture_0;
vec4 shade() { return texture(s_texture_0, vec3(s_texcoord.xy, 0.99)) * s_color; }
)"),
    // The splash reveal: the lower half of the texture holds the mask that blends the upper
    // half's second image over the first as z and w sweep.
    FRAGMENT(R"(uniform sampler2D s_texture_0;
vec4 shade() {
    vec4 a = texture(s_texture_0, s_texcoord.xy);
    vec4 b = texture(s_texture_0, s_texcoord.xy + vec2(0.0, 0.5));
    float w = clamp(b.a * s_texcoord.z + s_texcoord.w, 0.0, 1.0);
    return vec4(mix(b.rgb, a.rgb, w), a.a) * s_color;
}
)"),
    FRAGMENT(R"(vec4 shade() { return s_color; }
)"),
    // The radial gradient: row 0.5 of the texture holds the ramp, read at twice the distance
    // from the focus (z, 0.5).
    FRAGMENT(R"(uniform sampler2D s_texture_0;
vec4 shade() {
    float r = 2.0 * length(s_texcoord.xy - vec2(s_texcoord.z, 0.5));
    vec4 image = texture(s_texture_0, s_texcoord.xy);
    vec4 ramp = texture(s_texture_0, vec2(r, 0.5));
    return mix(image, ramp, s_texcoord.w) * s_color;
}
)"),
    FRAGMENT(R"(uniform sampler2D s_texture_0;
vec4 shade() {
    vec4 texel = texture(s_texture_0, s_texcoord.xy);
    return vec4(pow(texel.rgb, vec3(1.0 / 2.2)), texel.a) * s_color;
}
)"),
    // Video frames: luma and the two chroma planes in r, g, b, with the studio-range offsets.
    FRAGMENT(R"(uniform sampler2D s_texture_0;
vec4 shade() {
    vec4 yuva = texture(s_texture_0, s_texcoord.xy);
    float y = yuva.x, u = yuva.y, v = yuva.z;
    vec3 rgb = vec3(1.596 * v - 0.872, 0.534 - 0.813 * v - 0.392 * u, 2.017 * u - 1.083) +
               1.164 * y;
    return vec4(rgb, yuva.a) * s_color;
}
)"),
};

#undef FRAGMENT

} // namespace

const char *GLFfpShaders::get(int shader) {
    return shader >= 0 && shader < NUM_SHADERS ? SHADERS[shader] : nullptr;
}
