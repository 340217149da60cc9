/* GLShader: the OpenGL form of a shader, one GLSL program of up to six stages (vertex,
 * tessellation control and evaluation, geometry, fragment, compute) with a table of named
 * parameters that the renderer sets every frame.
 *
 * A stage loader preprocesses its source with the defines (Shader::load), drops the float
 * suffixes GLSL refuses, writes the text out when it carries an "export" directive, compiles
 * it and attaches it to the program, made with the first stage that compiles. Vertex attributes
 * are bound to "s_attribute_0" ... "s_attribute_15", fragment outputs to "s_frag_color" and
 * "s_frag_data_0" ... "s_frag_data_3", taking effect at the link. compile links what did
 * compile; every sampler named "s_texture_N" (N below 32) then reads texture unit N, and each
 * uniform block gets a buffer at binding point = its index and a shadow copy in memory.
 *
 * Parameters are plain uniforms or members of uniform blocks. Every setter compares the value
 * with the last one it took and does nothing when they are equal, so setting the full state per
 * draw costs no OpenGL call when nothing changed, whatever the size of the value. Block members are written into the shadow;
 * flush uploads the blocks that changed. Array elements of one to three words sit four words
 * apart in a block, and a write never goes past the member's extent. Replacing a whole block
 * takes at most the block's size: the rest is cut off, logged once per parameter.
 *
 * Names are looked up once: the name map remembers absent names too, and the 256 slots let a
 * call site keep an index (-2 until looked up, -1 absent).
 *
 * Rules of use:
 * - Main thread only, with the engine's context current; the value setters act on the current
 *   program, which the render state makes current (bind, unbind, bindFrom, unbindTo) through
 *   GLExt's cache.
 * - setFeedbackVaryings goes between loading the vertex stage and compile.
 * - destroy forgets the OpenGL objects of a lost context without calling OpenGL.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "render/resources/Shader.h"

class GLShader : public Shader {
public:
    enum {
        NUM_SLOTS = 256,
        NUM_SAMPLERS = 32,
        NUM_ATTRIBUTES = 16,
    };

    GLShader();
    // Every stage from one file, each under its own define (VERTEX, CONTROL, ...), then linked.
    GLShader(const char *name, const char *defines);
    // A vertex and a fragment file, either may be null; then linked.
    GLShader(const char *vertex, const char *fragment, const char *defines);
    ~GLShader() override;

    int loadVertex(const char *name, const char *defines) override;
    int loadControl(const char *name, const char *defines) override;
    int loadEvaluate(const char *name, const char *defines) override;
    int loadGeometry(const char *name, const char *defines) override;
    int loadFragment(const char *name, const char *defines) override;
    int loadCompute(const char *name, const char *defines) override;

    // 1 without any stage (nothing to link).
    int compile() override;
    void clear() override;
    void destroy() override;

    int findParameter(const char *name, int slot) override;
    int findParameter(const char *name) override;
    int getParameter(int slot) override;

    using Shader::setParameter;
    using Shader::setParameterBool;
    using Shader::setParameterFloat;
    using Shader::setParameterFloatArray;
    using Shader::setParameterInt;
    void setParameterBool(int index, int value) override;
    void setParameterInt(int index, const int *value, int size) override;
    // size 1 to 4, 9 (3 x 3 matrix) or 16 (4 x 4 matrix).
    void setParameterFloat(int index, const float *value, int size) override;
    void setParameterFloatArray(int index, const float *value, int size, int count) override;
    // Rows of four floats; on a block member, the whole block from its start.
    void setParameter(int index, const void *value, int bytes) override;

    // Uploads the uniform blocks that changed.
    void flush() override;

    // The render state's program switches: bind when no shader was current (the blocks'
    // buffers are bound too), unbind when none will be, unbindTo and bindFrom between two.
    void bind();
    void unbind();
    void bindFrom(GLShader *previous);
    void unbindTo(GLShader *next);
    unsigned int getProgramID() const { return program; }

    // The outputs that transform feedback captures, interleaved, for the next link.
    void setFeedbackVaryings(const char *const *names, int count);

private:
    struct Parameter {
        int location; // -1 for a block member
        int block;
        int offset; // in 32-bit words
        int size;   // in 32-bit words
        unsigned int cache[4];
        Vector<unsigned int> large; // the last value of more than 4 words, of a plain uniform
        int reported; // a too large whole-block write was logged
    };

    struct Block {
        unsigned int *shadow;
        int size; // in 32-bit words
        int low;  // the changed words, none when low >= high
        int high;
        unsigned int buffer;
    };

    // stage: the position of the loader, vertex 0 to compute 5; required: an empty text is an
    // error (a stage file named for it), not a stage the file leaves out (one file of all).
    int load_stage(int stage, const char *name, const char *defines, int required);
    // The defines with the stage's own name appended.
    void load_with_define(int stage, const char *name, const char *defines);
    void assign_samplers() const;
    void add_block(int index);
    void add_block_members(int index);

    int add_parameter(int location, int block, int offset, int size);
    Parameter *get(int index);
    // 1 when the words differ from the cache, which takes them.
    static int changed(Parameter &parameter, const void *words, int count);
    void send_ints(const Parameter &parameter, const int *value, int size, int count) const;
    void send_floats(const Parameter &parameter, const float *value, int size, int count) const;
    void write_block(const Parameter &parameter, const void *value, int size, int count);
    void write_words(Block &block, int offset, const unsigned int *words, int count);
    void replace_block(int index, const void *value, int bytes);
    void upload(int index, const void *data, int bytes) const;
    void forget();

    unsigned int program = 0;
    Vector<Parameter> parameters;
    Map<String, int> names;
    short slots[NUM_SLOTS];
    int dirty = 0;
    Vector<Block> blocks;
};
