#include "render/gl/GLShader.h"

#include "corelib/Log.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr int INFO_LOG_SIZE = 32768;
constexpr int NAME_SIZE = 1024;
// A cache word that no value set through the caching setters is compared with.
constexpr unsigned int UNCACHED = 0x5555;

void bindAttributes(GLuint program) {
    char name[32];
    for (int i = 0; i < GLShader::NUM_ATTRIBUTES; i++) {
        snprintf(name, sizeof(name), "s_attribute_%d", i);
        gl.glBindAttribLocation(program, GLuint(i), name);
    }
}

void bindOutputs(GLuint program) {
    gl.glBindFragDataLocation(program, 0, "s_frag_color");
    char name[32];
    for (int i = 0; i < 4; i++) {
        snprintf(name, sizeof(name), "s_frag_data_%d", i);
        gl.glBindFragDataLocation(program, GLuint(i), name);
    }
}

void bindNothing(GLuint) {}

struct Stage {
    GLenum type;
    const char *function;
    const char *define;
    void (*bind)(GLuint program);
};

// In the order of the loaders, which is also the order one file's stages load in.
const Stage STAGES[] = {
    {GL_VERTEX_SHADER, "loadVertex", "VERTEX", bindAttributes},
    {GL_TESS_CONTROL_SHADER, "loadControl", "CONTROL", bindNothing},
    {GL_TESS_EVALUATION_SHADER, "loadEvaluate", "EVALUATE", bindNothing},
    {GL_GEOMETRY_SHADER, "loadGeometry", "GEOMETRY", bindNothing},
    {GL_FRAGMENT_SHADER, "loadFragment", "FRAGMENT", bindOutputs},
    {GL_COMPUTE_SHADER, "loadCompute", "COMPUTE", bindNothing},
};
constexpr int VERTEX = 0;
constexpr int FRAGMENT = 4;

// A driver may refuse a stage or a program without a word: the log says so instead of nothing.
const char *driverReason(const char *info) {
    return info[0] != '\0' ? info : "the driver gives no reason\n";
}

// The words of a uniform-block member type; types outside the table count one.
int componentCount(GLenum type) {
    switch (type) {
    case GL_FLOAT_VEC2:
    case GL_INT_VEC2:
    case GL_UNSIGNED_INT_VEC2:
    case GL_BOOL_VEC2:
        return 2;
    case GL_FLOAT_VEC3:
    case GL_INT_VEC3:
    case GL_UNSIGNED_INT_VEC3:
    case GL_BOOL_VEC3:
        return 3;
    case GL_FLOAT_VEC4:
    case GL_INT_VEC4:
    case GL_UNSIGNED_INT_VEC4:
    case GL_BOOL_VEC4:
        return 4;
    case GL_FLOAT_MAT3:
        return 9;
    case GL_FLOAT_MAT4:
        return 16;
    }
    return 1;
}

int elementStride(int components) {
    return (components + 3) & ~3;
}

/* The words an array member spans: its elements of one to three words sit four words apart, so
 * the last one ends well past length x components; counting only that would leave the last
 * elements of such arrays unwritten.
 */
int memberExtent(int length, int components) {
    if (length <= 1 || components >= 4)
        return std::max(length, 1) * components;
    return (length - 1) * elementStride(components) + components;
}

GLint programInteger(GLuint program, GLenum name) {
    GLint value = 0;
    gl.glGetProgramiv(program, name, &value);
    return value;
}

GLint blockInteger(GLuint program, int block, GLenum name) {
    GLint value = 0;
    gl.glGetActiveUniformBlockiv(program, GLuint(block), name, &value);
    return value;
}

GLint memberInteger(GLuint program, GLuint member, GLenum name) {
    GLint value = 0;
    gl.glGetActiveUniformsiv(program, 1, &member, name, &value);
    return value;
}

} // namespace

/* Construction.
 */

GLShader::GLShader() {
    clear();
}

GLShader::GLShader(const char *name, const char *defines) : GLShader() {
    for (int stage = 0; stage < int(std::size(STAGES)); stage++)
        load_with_define(stage, name, defines);
    compile();
}

GLShader::GLShader(const char *vertex, const char *fragment, const char *defines) : GLShader() {
    if (vertex && *vertex)
        load_with_define(VERTEX, vertex, defines);
    if (fragment && *fragment)
        load_with_define(FRAGMENT, fragment, defines);
    compile();
}

GLShader::~GLShader() {
    clear();
}

// One source file holds every stage under #ifdef guards of the stage's name.
void GLShader::load_with_define(int stage, const char *name, const char *defines) {
    String list = defines ? defines : "";
    if (!list.empty())
        list += ",";
    list += STAGES[stage].define;
    load_stage(stage, name, list.get(), 0);
}

/* Stages.
 */

int GLShader::loadVertex(const char *name, const char *defines) {
    return load_stage(0, name, defines, 1);
}

int GLShader::loadControl(const char *name, const char *defines) {
    return load_stage(1, name, defines, 1);
}

int GLShader::loadEvaluate(const char *name, const char *defines) {
    return load_stage(2, name, defines, 1);
}

int GLShader::loadGeometry(const char *name, const char *defines) {
    return load_stage(3, name, defines, 1);
}

int GLShader::loadFragment(const char *name, const char *defines) {
    return load_stage(4, name, defines, 1);
}

int GLShader::loadCompute(const char *name, const char *defines) {
    return load_stage(5, name, defines, 1);
}

int GLShader::load_stage(int index, const char *name, const char *defines, int required) {
    const Stage &stage = STAGES[index];
    char *text = name ? Shader::load(name, defines) : nullptr;
    if (text == nullptr || text[0] == '\0') {
        // The preprocessor has said why it gave no text; an empty text says nothing by itself,
        // and the program would fail to link without this stage for no reason shown.
        if (text != nullptr && required)
            Log::error("GLShader::%s(): \"%s\" file holds nothing under its defines\ndefines: %s\n",
                       stage.function, get_file_name(name), defines ? defines : "");
        delete[] text;
        return 0;
    }
    strip_float_suffixes(text);
    String file;
    if (get_parameter("export", text, file))
        save(file.get(), text);
    GLuint object = gl.glCreateShader(stage.type);
    const char *source = text;
    gl.glShaderSource(object, 1, &source, nullptr);
    gl.glCompileShader(object);
    delete[] text;
    GLint status = 0;
    gl.glGetShaderiv(object, GL_COMPILE_STATUS, &status);
    if (status == 0) {
        char *info = new char[INFO_LOG_SIZE];
        info[0] = '\0';
        gl.glGetShaderInfoLog(object, INFO_LOG_SIZE, nullptr, info);
        const char *file_name = get_file_name(name);
        if (defines)
            Log::error("GLShader::%s(): error in \"%s\" file\ndefines: %s\n%s", stage.function,
                       file_name, defines, driverReason(info));
        else
            Log::error("GLShader::%s(): error in \"%s\" file\n%s", stage.function, file_name,
                       driverReason(info));
        delete[] info;
        gl.glDeleteShader(object);
        return 0;
    }
    if (program == 0)
        program = gl.glCreateProgram();
    gl.glAttachShader(program, object);
    gl.glDeleteShader(object); // the program keeps it
    stage.bind(program);
    return 1;
}

void GLShader::setFeedbackVaryings(const char *const *varyings, int count) {
    if (program)
        gl.glTransformFeedbackVaryings(program, count, varyings, GL_INTERLEAVED_ATTRIBS);
}

/* Linking.
 */

int GLShader::compile() {
    if (program == 0)
        return 1;
    gl.glLinkProgram(program);
    if (programInteger(program, GL_LINK_STATUS) == 0) {
        char *info = new char[INFO_LOG_SIZE];
        info[0] = '\0';
        gl.glGetProgramInfoLog(program, INFO_LOG_SIZE, nullptr, info);
        Log::error("GLShader::compile(): can't link program\n%s", driverReason(info));
        delete[] info;
        gl.glDeleteProgram(program);
        program = 0;
        return 0;
    }
    assign_samplers();
    int count = programInteger(program, GL_ACTIVE_UNIFORM_BLOCKS);
    for (int i = 0; i < count; i++)
        add_block(i);
    if (count > 0)
        gl.glBindBuffer(GL_UNIFORM_BUFFER, 0);
    return 1;
}

/* So that a material binds its textures without setting the samplers. The program current
 * before comes back unless it is gone: a shader recompiled while current deleted that program
 * in clear, and OpenGL let it go once this one took its place. Making it current again would be
 * an error; the new program stays instead, so the shader the render state holds current is the
 * one in use.
 */
void GLShader::assign_samplers() const {
    GLuint saved = GLExt::getProgram();
    GLExt::setProgram(program);
    char name[32];
    for (int i = 0; i < NUM_SAMPLERS; i++) {
        snprintf(name, sizeof(name), "s_texture_%d", i);
        GLint location = gl.glGetUniformLocation(program, name);
        if (location != -1)
            gl.glUniform1i(location, i);
    }
    GLExt::setProgram(saved == 0 || gl.glIsProgram(saved) ? saved : program);
}

void GLShader::add_block(int index) {
    int bytes = std::max(0, blockInteger(program, index, GL_UNIFORM_BLOCK_DATA_SIZE));
    Block block;
    block.size = bytes / 4;
    block.shadow = new unsigned int[block.size];
    memset(block.shadow, 0xff, size_t(block.size) * 4);
    block.low = block.size;
    block.high = 0;
    block.buffer = 0;
    gl.glGenBuffers(1, &block.buffer);
    gl.glBindBuffer(GL_UNIFORM_BUFFER, block.buffer);
    gl.glBufferData(GL_UNIFORM_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
    gl.glBindBufferBase(GL_UNIFORM_BUFFER, GLuint(index), block.buffer);
    gl.glUniformBlockBinding(program, GLuint(index), GLuint(index));
    blocks.append(block);
    add_block_members(index);
}

void GLShader::add_block_members(int index) {
    int count = std::max(0, blockInteger(program, index, GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS));
    Vector<GLint> members;
    members.resize(count);
    if (count > 0)
        gl.glGetActiveUniformBlockiv(program, GLuint(index),
                                     GL_UNIFORM_BLOCK_ACTIVE_UNIFORM_INDICES, members.get());
    char name[NAME_SIZE];
    for (int i = 0; i < count; i++) {
        GLuint member = GLuint(members[i]);
        name[0] = '\0';
        gl.glGetActiveUniformName(program, member, NAME_SIZE, nullptr, name);
        name[strcspn(name, "[")] = '\0';
        int length = memberInteger(program, member, GL_UNIFORM_SIZE);
        int components = componentCount(GLenum(memberInteger(program, member, GL_UNIFORM_TYPE)));
        int offset = memberInteger(program, member, GL_UNIFORM_OFFSET) / 4;
        names.append(String(name))->data =
            add_parameter(-1, index, offset, memberExtent(length, components));
    }
}

/* Clearing.
 */

void GLShader::clear() {
    if (program && gl.glIsProgram(program))
        gl.glDeleteProgram(program);
    for (const Block &block : blocks) {
        if (block.buffer && gl.glIsBuffer(block.buffer))
            gl.glDeleteBuffers(1, &block.buffer);
    }
    forget();
}

void GLShader::destroy() {
    forget();
    dirty = 0;
}

void GLShader::forget() {
    parameters.resize(0);
    names.clear();
    for (short &slot : slots)
        slot = -2;
    program = 0;
    for (const Block &block : blocks)
        delete[] block.shadow;
    blocks.resize(0);
}

/* Lookups.
 */

int GLShader::findParameter(const char *name, int slot) {
    if (slot < 0 || slot >= NUM_SLOTS)
        return findParameter(name);
    if (slots[slot] == -2)
        slots[slot] = short(findParameter(name));
    return slots[slot];
}

int GLShader::findParameter(const char *name) {
    if (name == nullptr)
        return -1;
    String key = name;
    if (auto *node = names.find(key))
        return node->data;
    int index = -1;
    if (program) {
        GLint location = gl.glGetUniformLocation(program, name);
        if (location != -1)
            index = add_parameter(location, -1, 0, 0);
    }
    names.append(key)->data = index;
    return index;
}

int GLShader::getParameter(int slot) {
    return slot >= 0 && slot < NUM_SLOTS ? slots[slot] : -1;
}

int GLShader::add_parameter(int location, int block, int offset, int size) {
    Parameter parameter;
    parameter.location = location;
    parameter.block = block;
    parameter.offset = offset;
    parameter.size = size;
    memset(parameter.cache, 0x55, sizeof(parameter.cache));
    parameter.reported = 0;
    parameters.append(parameter);
    return parameters.size() - 1;
}

GLShader::Parameter *GLShader::get(int index) {
    return index >= 0 && index < parameters.size() ? &parameters[index] : nullptr;
}

/* Setting values.
 */

/* Values of more than four words (matrices, arrays) of plain uniforms are kept whole beside the
 * record: a camera's matrices set again in every frame of a still view then cost no call. Block
 * members of that size are compared by the block write against the shadow instead.
 */
int GLShader::changed(Parameter &parameter, const void *words, int count) {
    size_t bytes = size_t(count) * 4;
    if (count > 4) {
        parameter.cache[0] = UNCACHED;
        if (parameter.location == -1)
            return 1;
        if (parameter.large.size() == count && memcmp(parameter.large.get(), words, bytes) == 0)
            return 0;
        parameter.large.resize(count);
        memcpy(parameter.large.get(), words, bytes);
        return 1;
    }
    parameter.large.resize(0);
    if (memcmp(parameter.cache, words, bytes) == 0)
        return 0;
    memcpy(parameter.cache, words, bytes);
    return 1;
}

void GLShader::setParameterBool(int index, int value) {
    Parameter *parameter = get(index);
    if (parameter == nullptr || !changed(*parameter, &value, 1))
        return;
    if (parameter->location == -1)
        write_block(*parameter, &value, 1, 1);
    else
        gl.glUniform1i(parameter->location, value);
}

void GLShader::setParameterInt(int index, const int *value, int size) {
    Parameter *parameter = get(index);
    if (parameter == nullptr || size <= 0 || !changed(*parameter, value, size))
        return;
    if (parameter->location == -1)
        write_block(*parameter, value, size, 1);
    else
        send_ints(*parameter, value, size, 1);
}

void GLShader::setParameterFloat(int index, const float *value, int size) {
    Parameter *parameter = get(index);
    if (parameter == nullptr || size <= 0 || !changed(*parameter, value, size))
        return;
    if (parameter->location == -1)
        write_block(*parameter, value, size, 1);
    else
        send_floats(*parameter, value, size, 1);
}

void GLShader::setParameterFloatArray(int index, const float *value, int size, int count) {
    Parameter *parameter = get(index);
    if (parameter == nullptr || size <= 0 || count <= 0)
        return;
    long long words = 1LL * size * count;
    if (!changed(*parameter, value, int(std::min(words, (long long)(INT_MAX / 4)))))
        return;
    if (parameter->location == -1)
        write_block(*parameter, value, size, count);
    else
        send_floats(*parameter, value, size, count);
}

void GLShader::setParameter(int index, const void *value, int bytes) {
    Parameter *parameter = get(index);
    if (parameter == nullptr || bytes <= 0)
        return;
    if (parameter->location == -1) {
        parameter->cache[0] = UNCACHED;
        replace_block(index, value, bytes);
    } else if (changed(*parameter, value, bytes / 16 * 4)) {
        gl.glUniform4fv(parameter->location, bytes / 16, static_cast<const float *>(value));
    }
}

void GLShader::send_ints(const Parameter &parameter, const int *value, int size, int count) const {
    const decltype(gl.glUniform1iv) senders[] = {gl.glUniform1iv, gl.glUniform2iv, gl.glUniform3iv,
                                                 gl.glUniform4iv};
    if (size >= 1 && size <= 4)
        senders[size - 1](parameter.location, count, value);
}

void GLShader::send_floats(const Parameter &parameter, const float *value, int size,
                           int count) const {
    const decltype(gl.glUniform1fv) senders[] = {gl.glUniform1fv, gl.glUniform2fv, gl.glUniform3fv,
                                                 gl.glUniform4fv};
    if (size >= 1 && size <= 4)
        senders[size - 1](parameter.location, count, value);
    else if (size == 9)
        gl.glUniformMatrix3fv(parameter.location, count, GL_FALSE, value);
    else if (size == 16)
        gl.glUniformMatrix4fv(parameter.location, count, GL_FALSE, value);
}

/* Uniform blocks. Nothing reaches OpenGL here but a whole-block replacement: flush uploads.
 */

// Uniform blocks lay out each element of an array of one to three words on a four-word stride.
void GLShader::write_block(const Parameter &parameter, const void *value, int size, int count) {
    Block &block = blocks[parameter.block];
    const auto *words = static_cast<const unsigned int *>(value);
    if (size == 4 || count == 1) {
        int total = int(std::min<long long>(1LL * size * count, parameter.size));
        write_words(block, parameter.offset, words, total);
        return;
    }
    int stride = elementStride(size);
    for (int e = 0; e < count; e++) {
        long long at = 1LL * e * stride;
        if (at + size > parameter.size)
            break;
        write_words(block, parameter.offset + int(at), words + size_t(e) * size, size);
    }
}

// The offsets are the driver's; a member that would reach past its block is cut at its end.
void GLShader::write_words(Block &block, int offset, const unsigned int *words, int count) {
    if (offset < 0 || offset >= block.size)
        return;
    count = std::min(count, block.size - offset);
    if (count <= 0 || memcmp(block.shadow + offset, words, size_t(count) * 4) == 0)
        return;
    memcpy(block.shadow + offset, words, size_t(count) * 4);
    block.low = std::min(block.low, offset);
    block.high = std::max(block.high, offset + count);
    dirty = 1;
}

/* The data are the block's contents from its start, whatever member named it. More than the
 * block holds would run past its shadow: the copy and the upload stop at the block's end.
 */
void GLShader::replace_block(int index, const void *value, int bytes) {
    Parameter &parameter = parameters[index];
    Block &block = blocks[parameter.block];
    int size = block.size * 4;
    if (bytes > size) {
        if (!parameter.reported) {
            auto named = names.find_data(index);
            const char *name = named != names.end() ? named->key.get() : "";
            Log::error("GLShader::setParameter(): %d bytes for \"%s\" exceed its block of %d\n",
                       bytes, name, size);
            parameter.reported = 1;
        }
        bytes = size;
    }
    if (memcmp(block.shadow, value, size_t(bytes)) == 0)
        return;
    memcpy(block.shadow, value, size_t(bytes));
    upload(parameter.block, value, bytes);
    block.low = block.size;
    block.high = 0;
}

void GLShader::upload(int index, const void *data, int bytes) const {
    gl.glBindBuffer(GL_UNIFORM_BUFFER, blocks[index].buffer);
    gl.glBufferData(GL_UNIFORM_BUFFER, bytes, data, GL_DYNAMIC_DRAW);
    gl.glBindBufferBase(GL_UNIFORM_BUFFER, GLuint(index), blocks[index].buffer);
}

void GLShader::flush() {
    if (dirty == 0)
        return;
    for (int i = 0; i < blocks.size(); i++) {
        Block &block = blocks[i];
        if (block.low >= block.high)
            continue;
        upload(i, block.shadow, block.size * 4);
        block.low = block.size;
        block.high = 0;
    }
    dirty = 0;
}

/* Program switches, through GLExt's cache.
 */

void GLShader::bind() {
    if (program == 0)
        return;
    GLExt::setProgram(program);
    for (int i = 0; i < blocks.size(); i++)
        gl.glBindBufferBase(GL_UNIFORM_BUFFER, GLuint(i), blocks[i].buffer);
}

void GLShader::unbind() {
    if (program)
        GLExt::setProgram(0);
}

void GLShader::bindFrom(GLShader *) {
    if (program)
        GLExt::setProgram(program);
}

void GLShader::unbindTo(GLShader *next) {
    if (program && (next == nullptr || next->program == 0))
        GLExt::setProgram(0);
}
