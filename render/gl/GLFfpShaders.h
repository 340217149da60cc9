/* GLFfpShaders: the GLSL 1.50 texts of the fixed-function layer's programs, kept in the library
 * so that the layer works without any data file. Text 0 is the vertex program every program
 * links; texts 1 to 8 are the fragment programs of program indices 0 to 7 (GLFfp's modes 0,
 * 1-4, 5, 6, 7, 8, 9 and 10).
 *
 * Names the layer binds: attributes "s_attribute_0" to "s_attribute_6" (position, texture
 * coordinates, colour, then the transform's four rows as constant attributes), outputs
 * "s_frag_data_0" and "s_frag_data_1" (the same colour in both), sampler "s_texture_0".
 */

#pragma once

class GLFfpShaders {
public:
    enum {
        NUM_SHADERS = 9,
        NUM_ATTRIBUTES = 7,
        NUM_OUTPUTS = 2,
    };

    GLFfpShaders() = delete;

    // The text of shader 0 to 8; null outside.
    static const char *get(int shader);
};
