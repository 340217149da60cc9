// OpenGL shaders compiled and linked by Mesa's llvmpipe: the stages of one file, the samplers'
// units, the lookups and setters that reach OpenGL once, and uniform blocks read back from
// their buffers against a std140 layout worked out here. The processed texts also pass
// glslangValidator for their stages.

#include "render/gl/GLShader.h"

#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLRenderState.h"
#include "tests/render/core/RenderDoubles.h"
#include "tests/render/gl/GLLlvmpipeFixture.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Texts with a line end are sources in memory.
const char *const ONE_FILE = R"(
#ifdef VERTEX
##version 150
in vec4 s_attribute_0;
void main() { gl_Position = s_attribute_0; }
#endif
#ifdef FRAGMENT
##version 150
uniform vec4 colour;
uniform float scale;
uniform sampler2D s_texture_3;
uniform sampler2D s_texture_31;
out vec4 s_frag_color;
void main() {
    s_frag_color = colour * scale + texture(s_texture_3, vec2(0.5)) +
                   texture(s_texture_31, vec2(0.5));
}
#endif
)";

// The members are ordered so that std140 must pad: a vec2 after a lone float, and vec3 elements
// that are spaced as vec4. The output uses each of them, so no compiler can drop one as unused.
const char *const BLOCK_FRAGMENT = R"(##version 330
layout(std140) uniform Values {
    float f;
    vec2 v2;
    vec3 a3[3];
    vec4 v4;
    mat4 m;
    int i;
};
out vec4 s_frag_color;
void main() {
    s_frag_color = vec4(f) + vec4(v2, 0.0, 0.0) + vec4(a3[0] + a3[1] + a3[2], 0.0) + v4 + m[3] +
                   vec4(float(i));
}
)";

// The smallest vertex stage that links, for tests that are about the fragment stage.
const char *const PLAIN_VERTEX = R"(##version 150
in vec4 s_attribute_0;
void main() { gl_Position = s_attribute_0; }
)";

// Counts of calls that reach the driver, through entries put in front of its own: lookups of
// uniform locations, and the calls that send uniform values.
struct Counted {
    // The counters and the saved table are static because the wrappers capture nothing. They keep
    // their values from one test to the next, so each test starts them again.
    static inline int locations = 0;
    static inline int uniforms = 0;
    // The driver's own entries, copied before the wrappers go in. The wrappers forward to this
    // copy; calling through gl instead would make them call themselves without end.
    static inline GLFunctions driver;
};

// Replaces one entry by a wrapper that counts and then forwards its arguments and result. A lambda
// without captures can convert to a plain function pointer, and the generic arguments let one
// macro serve entries of different signatures.
#define VELORIN_COUNT(counter, name)                                                               \
    gl.name = [](auto... args) {                                                                   \
        Counted::counter++;                                                                        \
        return Counted::driver.name(args...);                                                      \
    };

class GLShaderLlvmpipe : public GLRenderLlvmpipe {
protected:
    // The order matters: the base fixture prepares the entries, the copy is taken from them, and
    // only then are they replaced.
    void SetUp() override {
        GLRenderLlvmpipe::SetUp();
        Counted::driver = gl;
        // Lookups have a counter of their own, so a setter that looks a name up first does not add
        // to the count of values sent. An entry missing from the list below would send its values
        // uncounted.
        Counted::locations = Counted::uniforms = 0;
        VELORIN_COUNT(locations, glGetUniformLocation)
        VELORIN_COUNT(uniforms, glUniform1i)
        VELORIN_COUNT(uniforms, glUniform1iv)
        VELORIN_COUNT(uniforms, glUniform2iv)
        VELORIN_COUNT(uniforms, glUniform3iv)
        VELORIN_COUNT(uniforms, glUniform4iv)
        VELORIN_COUNT(uniforms, glUniform1fv)
        VELORIN_COUNT(uniforms, glUniform2fv)
        VELORIN_COUNT(uniforms, glUniform3fv)
        VELORIN_COUNT(uniforms, glUniform4fv)
        VELORIN_COUNT(uniforms, glUniformMatrix3fv)
        VELORIN_COUNT(uniforms, glUniformMatrix4fv)
    }
    // The driver's entries go back before the base fixture is torn down, so nothing done there
    // passes through the wrappers.
    void TearDown() override {
        gl = Counted::driver;
        GLRenderLlvmpipe::TearDown();
    }
};

#undef VELORIN_COUNT

// The value starts at 0, so a query that fails reads as 0 and not as something left in memory.
GLint programInteger(GLuint program, GLenum name) {
    GLint value = 0;
    gl.glGetProgramiv(program, name, &value);
    return value;
}

TEST_F(GLShaderLlvmpipe, OneFileLinksItsTwoStagesSilently) {
    // Without defines the one text has to supply both stages, which the number of attached shaders
    // confirms.
    GLShader shader(ONE_FILE, nullptr);
    EXPECT_NE(shader.getProgramID(), 0u);
    EXPECT_EQ(programInteger(shader.getProgramID(), GL_LINK_STATUS), GL_TRUE);
    EXPECT_EQ(programInteger(shader.getProgramID(), GL_ATTACHED_SHADERS), 2);
    // Stages absent from a text that may hold all of them are no error, so the error log has to
    // stay empty.
    EXPECT_EQ(log.texts("e"), Lines{});
}

// Having nothing to build counts as success, so the return value alone does not mean there is a
// program to use; the id has to be checked as well.
TEST_F(GLShaderLlvmpipe, CompileWithoutStagesSucceedsWithoutProgram) {
    GLShader shader;
    EXPECT_EQ(shader.compile(), 1);
    EXPECT_EQ(shader.getProgramID(), 0u);
}

TEST_F(GLShaderLlvmpipe, SamplersReadTheUnitOfTheirNumberBelow32) {
    GLShader shader(ONE_FILE, "EXTRA");
    ASSERT_NE(shader.getProgramID(), 0u);
    // 31 is the highest number below 32, so the pair covers an ordinary sampler and the one at the
    // edge.
    const std::pair<const char *, GLint> samplers[] = {{"s_texture_3", 3}, {"s_texture_31", 31}};
    for (const auto &[name, unit] : samplers) {
        // A sampler that was never assigned would read 0, and a query that failed would leave -1;
        // neither matches an expected unit.
        GLint value = -1;
        gl.glGetUniformiv(shader.getProgramID(),
                          gl.glGetUniformLocation(shader.getProgramID(), name), &value);
        EXPECT_EQ(value, unit) << name;
    }
    // The program current before compile is current again.
    EXPECT_EQ(GLExt::getProgram(), 0u);
}

// A miss is cached like a hit. The first lookup asks the driver and gets -1, and the later ones
// are answered without it, so the count at the end is still 1.
TEST_F(GLShaderLlvmpipe, AMissingNameAsksOpenGLOnce) {
    GLShader shader(ONE_FILE, nullptr);
    // Set back to 0 after construction, so lookups made while the shader was being built do not
    // count.
    Counted::locations = 0;
    EXPECT_EQ(shader.findParameter("missing"), -1);
    EXPECT_EQ(shader.findParameter("missing"), -1);
    // This lookup also stores its result in slot 7. The slot then holds -1, for a name looked up
    // and not found, while the untouched slot 8 gives -2, for never looked up.
    EXPECT_EQ(shader.findParameter("missing", 7), -1);
    EXPECT_EQ(shader.getParameter(7), -1);
    EXPECT_EQ(shader.getParameter(8), -2);
    // Slots outside the cache and no name at all find nothing, and keep nothing.
    EXPECT_EQ(shader.findParameter("missing", GLShader::NUM_SLOTS), -1);
    // An index outside the cache gives -1 and not -2, so a caller that looks up again on -2 does
    // not keep trying with a slot that can never be filled.
    EXPECT_EQ(shader.getParameter(GLShader::NUM_SLOTS), -1);
    EXPECT_EQ(shader.getParameter(-1), -1);
    EXPECT_EQ(shader.findParameter(nullptr), -1);
    EXPECT_EQ(Counted::locations, 1);
    // Setting a missing parameter by name is where the miss gets reported. Only messages from here
    // on are wanted.
    log.clear();
    float value = 1.0f;
    shader.setParameterFloat("missing", &value, 1);
    EXPECT_EQ(log.texts("e"),
              Lines{"Shader::setParameterFloat(): can't find \"missing\" parameter\n"});
}

TEST_F(GLShaderLlvmpipe, ARepeatedFloatSendsOneCall) {
    GLShader shader(ONE_FILE, nullptr);
    // Uniform calls act on the current program, so the shader's own has to be current before its
    // values are set.
    GLExt::setProgram(shader.getProgramID());
    int index = shader.findParameter("scale", 0);
    ASSERT_GE(index, 0);
    // Traced through the cache: 0.5 is sent, the second 0.5 is skipped, 0.25 is sent and the
    // second 0.25 is skipped, which makes two calls.
    const float values[] = {0.5f, 0.5f, 0.25f, 0.25f};
    Counted::uniforms = 0;
    for (float value : values)
        shader.setParameterFloat(index, &value, 1);
    EXPECT_EQ(Counted::uniforms, 2);
    GLfloat sent = 0.0f;
    // Reading the value back from the driver shows that the skipped calls left the right value in
    // place and not an older one.
    gl.glGetUniformfv(shader.getProgramID(),
                      gl.glGetUniformLocation(shader.getProgramID(), "scale"), &sent);
    EXPECT_EQ(sent, 0.25f);
    // Made not current before the shader object goes out of scope.
    GLExt::setProgram(0);
}

// Plain uniforms of every kind the setters send, all in use.
const char *const PLAIN_FRAGMENT = R"(##version 150
uniform bool b;
uniform int i1;
uniform ivec3 i3;
uniform float f;
uniform vec4 v4;
uniform mat3 m3;
uniform mat4 m4;
uniform vec4 rows[2];
out vec4 s_frag_color;
void main() {
    s_frag_color = vec4(b ? 1.0 : 0.0) + vec4(float(i1)) + vec4(vec3(i3), 0.0) + vec4(f) + v4 +
                   vec4(m3[2], 0.0) + m4[3] + rows[0] + rows[1];
}
)";

// One way of setting a parameter. The setter runs twice, so a cached single setting costs 1 call
// and a setter that sends nothing costs 0.
struct CachingCase {
    const char *name;
    const char *parameter;
    std::function<void(GLShader &, int)> set;
    int calls; // of the same setting made twice
};

// The second half is zero. The longest read is 16 floats starting at the second element, which
// stays inside the array.
const float VALUES[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const int INTS[4] = {1, 2, 3, 4};

class GLShaderCaching : public GLShaderLlvmpipe, public testing::WithParamInterface<CachingCase> {};

// The same cached index serves both passes, so the count depends on the values alone.
TEST_P(GLShaderCaching, SendsASettingAgainOnlyWhereItIsNotCached) {
    const CachingCase &c = GetParam();
    GLShader shader(PLAIN_VERTEX, PLAIN_FRAGMENT, nullptr);
    ASSERT_NE(shader.getProgramID(), 0u);
    GLExt::setProgram(shader.getProgramID());
    int index = shader.findParameter(c.parameter);
    ASSERT_GE(index, 0);
    // Set to 0 after compiling, because giving the samplers their units also goes through a
    // counted call.
    Counted::uniforms = 0;
    for (int pass = 0; pass < 2; pass++)
        c.set(shader, index);
    EXPECT_EQ(Counted::uniforms, c.calls);
    GLExt::setProgram(0);
}

// A size of 0 for integers and of 5 for floats matches no kind of uniform, and such a setting is
// dropped without a call. The raw setting gives its size in bytes: 32 bytes are 8 floats, both
// rows of the array.
INSTANTIATE_TEST_SUITE_P(
    Cases, GLShaderCaching,
    testing::Values(
        CachingCase{"Bool", "b", [](GLShader &s, int i) { s.setParameterBool(i, 1); }, 1},
        CachingCase{"Int", "i1", [](GLShader &s, int i) { s.setParameterInt(i, INTS, 1); }, 1},
        CachingCase{"IVec3", "i3", [](GLShader &s, int i) { s.setParameterInt(i, INTS, 3); }, 1},
        CachingCase{"IntOfNoSize", "i1", [](GLShader &s, int i) { s.setParameterInt(i, INTS, 0); },
                    0},
        CachingCase{"Float", "f", [](GLShader &s, int i) { s.setParameterFloat(i, VALUES, 1); }, 1},
        CachingCase{"Vec4", "v4", [](GLShader &s, int i) { s.setParameterFloat(i, VALUES, 4); }, 1},
        CachingCase{"Mat3", "m3", [](GLShader &s, int i) { s.setParameterFloat(i, VALUES, 9); }, 1},
        CachingCase{"Mat4", "m4", [](GLShader &s, int i) { s.setParameterFloat(i, VALUES, 16); },
                    1},
        CachingCase{"Mat4Changed", "m4",
                    [](GLShader &s, int i) {
                        // Two different matrices in turn, over two passes, mean that each setting
                        // differs from the one before it: 4 calls, none of them saved by the
                        // cache.
                        s.setParameterFloat(i, VALUES, 16);
                        s.setParameterFloat(i, VALUES + 1, 16);
                    },
                    4},
        CachingCase{"FloatOfNoKind", "f",
                    [](GLShader &s, int i) { s.setParameterFloat(i, VALUES, 5); }, 0},
        CachingCase{"ArrayOfOneVec4", "rows",
                    [](GLShader &s, int i) { s.setParameterFloatArray(i, VALUES, 4, 1); }, 1},
        CachingCase{"ArrayOfTwoVec4", "rows",
                    [](GLShader &s, int i) { s.setParameterFloatArray(i, VALUES, 4, 2); }, 1},
        CachingCase{"TwoVec4AfterOne", "rows",
                    [](GLShader &s, int i) {
                        // The first call leaves 1 to 8 in the two rows, and the second puts 5 to 8
                        // into the first row. On the next pass the first row differs again, so
                        // both calls are sent each time, 4 in all. The cache has to notice an
                        // overlapping write of another length.
                        s.setParameterFloatArray(i, VALUES, 4, 2);
                        s.setParameterFloatArray(i, VALUES + 4, 4, 1);
                    },
                    4},
        CachingCase{"RawRows", "rows", [](GLShader &s, int i) { s.setParameter(i, VALUES, 32); },
                    1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GLShaderLlvmpipe, ACompileErrorIsLoggedWithItsStageAndDefines) {
    GLShader shader;
    log.clear();
    // A source passed as text has no file name, so the log calls it "memory". The defines are part
    // of the message, since one file can fail under some of them only.
    EXPECT_EQ(shader.loadFragment("##version 150\nvoid main() { undefined_name = 1; }\n", "A,B"),
              0);
    ASSERT_EQ(log.texts("e").size(), 1u);
    // Only the beginning is compared, because what follows is the driver's own wording.
    EXPECT_EQ(log.texts("e")[0].rfind("GLShader::loadFragment(): error in \"memory\" file\n"
                                      "defines: A,B\n",
                                      0),
              0u);
    EXPECT_EQ(shader.getProgramID(), 0u);
}

// A stage file whose text its defines leave empty is no stage: without a word the program
// would fail to link for no reason shown. A file of every stage leaves the others out silently.
TEST_F(GLShaderLlvmpipe, AStageFileEmptyUnderItsDefinesIsLoggedWithThem) {
    // The whole stage, its version line included, sits inside the condition, so without FADE
    // nothing is left of it.
    const char *guarded = "#ifdef FADE\n##version 150\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n"
                          "#endif\n";
    GLShader shader;
    log.clear();
    EXPECT_EQ(shader.loadFragment(guarded, "A,B"), 0);
    EXPECT_EQ(log.texts("e"), Lines{"GLShader::loadFragment(): \"memory\" file holds nothing under "
                                    "its defines\ndefines: A,B\n"});
    log.clear();
    // The same text and the same shader object: the earlier failure must not prevent a later load
    // that does have the define.
    EXPECT_EQ(shader.loadFragment(guarded, "A,FADE"), 1);
    EXPECT_EQ(log.texts("e"), Lines{});
}

TEST_F(GLShaderLlvmpipe, ALinkErrorDeletesTheProgram) {
    GLShader shader;
    // A stage without a main function compiles, since main is only required at link time. That
    // makes the load succeed and the link fail.
    ASSERT_EQ(shader.loadFragment("##version 150\nout vec4 c;\nvoid other() { c = vec4(1.0); }\n",
                                  nullptr),
              1);
    log.clear();
    EXPECT_EQ(shader.compile(), 0);
    ASSERT_EQ(log.texts("e").size(), 1u);
    // The driver's explanation follows this line, so only the start is fixed.
    EXPECT_EQ(log.texts("e")[0].rfind("GLShader::compile(): can't link program\n", 0), 0u);
    // An id of 0 keeps later code from using a program that never linked.
    EXPECT_EQ(shader.getProgramID(), 0u);
}

// Through the render state: a linked shader, an empty one and none, in every order.
TEST_F(GLShaderLlvmpipe, TheCurrentProgramFollowsTheRenderStatesShader) {
    // The state object belongs to the render object that makeGL has just built. The cast holds
    // because an OpenGL render object creates a state of this type.
    GLRenderState &state = *static_cast<GLRenderState *>(makeGL().getState());
    // Brings the state to its known starting point, so the first step does not depend on what
    // construction left behind.
    state.restore();
    GLShader linked(PLAIN_VERTEX, BLOCK_FRAGMENT, nullptr);
    GLShader empty;
    GLuint program = linked.getProgramID();
    ASSERT_NE(program, 0u);
    // Each step names the shader to set and the program that must then be current. An empty shader
    // has no program and behaves like no shader at all. The repeated steps check that setting the
    // same shader again changes nothing.
    const std::pair<Shader *, GLuint> steps[] = {
        {&linked, program}, {&empty, 0},        {&linked, program}, {nullptr, 0},
        {&empty, 0},        {&linked, program}, {&linked, program}, {nullptr, 0},
    };
    for (const auto &[shader, current] : steps) {
        state.setShader(shader);
        // Two views are compared: the program that GLExt keeps track of and the one the driver
        // reports. If they drifted apart, later calls could be skipped wrongly.
        EXPECT_EQ(GLExt::getProgram(), current);
        GLint used = -1;
        gl.glGetIntegerv(GL_CURRENT_PROGRAM, &used);
        EXPECT_EQ(GLuint(used), current);
    }
    // Binding from no shader also bound the block's buffer to its point.
    state.setShader(&linked);
    GLint buffer = 0;
    gl.glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 0, &buffer);
    EXPECT_NE(buffer, 0);
    // The shaders are locals and go at the end of the test, so the state must not be left pointing
    // at one.
    state.setShader(nullptr);
}

// A quad over the whole window, green under GREEN and red otherwise.
const char *const GREEN_QUAD = R"(
#ifdef VERTEX
##version 150
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;
    gl_Position = vec4(corner, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
##version 150
out vec4 s_frag_color;
void main() {
#ifdef GREEN
    s_frag_color = vec4(0.0, 1.0, 0.0, 1.0);
#else
    s_frag_color = vec4(1.0, 0.0, 0.0, 1.0);
#endif
}
#endif
)";

/* A material shader recompiled while it is the render state's current one, as a restart of the
 * shader settings does: clear deletes the program in use, so the new one has to take its place
 * without an OpenGL error, and the render state, which sees the same shader, draws with it.
 */
TEST_F(GLShaderLlvmpipe, AShaderRecompiledWhileCurrentDrawsWithItsNewProgram) {
    GLRenderState &state = *static_cast<GLRenderState *>(makeGL().getState());
    state.restore();
    // The viewport covers 64 by 48 pixels, so the pixel read later at 32, 24 lies in the middle of
    // the quad.
    state.setViewport(0, 0, 64, 48);
    GLuint vertex_array = 0;
    // The quad takes its corners from gl_VertexID and needs no attributes, but a core profile
    // still refuses to draw without a vertex array bound.
    gl.glGenVertexArrays(1, &vertex_array);
    gl.glBindVertexArray(vertex_array);
    // Without GREEN the first program draws red, so a draw that still used it could not be
    // mistaken for the new one.
    GLShader shader(GREEN_QUAD, nullptr);
    ASSERT_NE(shader.getProgramID(), 0u);
    state.setShader(&shader);
    // Checked before the recompile, so that an error found after it must come from the recompile
    // itself.
    ASSERT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));

    // OpenGL keeps a deleted program alive as long as it is current, so the old one goes only when
    // another takes its place.
    shader.clear();
    // The text holds both stages, so each load names its own stage next to GREEN.
    ASSERT_EQ(shader.loadVertex(GREEN_QUAD, "GREEN,VERTEX"), 1);
    ASSERT_EQ(shader.loadFragment(GREEN_QUAD, "GREEN,FRAGMENT"), 1);
    ASSERT_EQ(shader.compile(), 1);
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
    // Nothing has gone through the render state since the shader was cleared, so it is compile
    // that has to make the new program current.
    EXPECT_EQ(GLExt::getProgram(), shader.getProgramID());
    GLint used = 0;
    gl.glGetIntegerv(GL_CURRENT_PROGRAM, &used);
    EXPECT_EQ(GLuint(used), shader.getProgramID());

    // The state already holds this same pointer and may see no change, so the draw depends on
    // compile having put the new program in place.
    state.setShader(&shader);
    // Vertices 0 to 3 become the corners (-1,-1), (1,-1), (-1,1) and (1,1), which as a strip make
    // two triangles over the whole viewport.
    gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    unsigned char pixel[4] = {};
    gl.glReadPixels(32, 24, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{0, 255, 0, 255}));
    // The state lets go of the shader before the shader's own destructor runs.
    state.setShader(nullptr);
    gl.glBindVertexArray(0);
    gl.glDeleteVertexArrays(1, &vertex_array);
}

/* Uniform blocks.
 */

// A member as std140 lays it out: base alignment and size in words, array stride for arrays.
struct Std140Member {
    // The name serves the reader of the table only; offsets come out in the order of the members,
    // which must be that of the block.
    const char *name;
    int alignment;
    // The size of a single element, before std140 rounds it up within an array.
    int words;
    // An array of one element cannot be told from a single value here, so it would be laid out
    // wrongly; the block has none.
    int length; // elements, 1 when not an array
};

// Byte offsets by std140's rules: scalars align to 1 word, vec2 to 2, vec3 and vec4 to 4;
// array elements and matrix columns to 4, each element taking a multiple of 4 words.
std::vector<int> std140Offsets(const std::vector<Std140Member> &members) {
    std::vector<int> offsets;
    int at = 0;
    for (const Std140Member &m : members) {
        int alignment = m.length > 1 ? 4 : m.alignment;
        // Rounds up to the next multiple of the alignment: from 1 with alignment 2, (1 + 2 - 1) /
        // 2 * 2 gives 2.
        at = (at + alignment - 1) / alignment * alignment;
        offsets.push_back(at * 4);
        // An element of 3 words is rounded up to 4, but a single vec3 takes only its 3 words, so a
        // scalar may follow directly after it.
        at += m.length > 1 ? m.length * ((m.words + 3) / 4 * 4) : m.words;
    }
    return offsets;
}

// Reads the buffer behind binding point 0, with the size of the program's block 0. It therefore
// suits only a program with one block, whose buffer is bound to that point.
std::vector<unsigned char> blockBuffer(GLuint program) {
    GLint size = 0;
    gl.glGetActiveUniformBlockiv(program, 0, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    GLint buffer = 0;
    gl.glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 0, &buffer);
    std::vector<unsigned char> bytes(size_t(size), 0);
    // This binds the general target, which is separate from the indexed points, so the buffer
    // stays attached to point 0. The general target is left at 0 afterwards.
    gl.glBindBuffer(GL_UNIFORM_BUFFER, GLuint(buffer));
    gl.glGetBufferSubData(GL_UNIFORM_BUFFER, 0, size, bytes.data());
    gl.glBindBuffer(GL_UNIFORM_BUFFER, 0);
    return bytes;
}

// There is no range check: offset and size together have to stay within the bytes.
void put(std::vector<unsigned char> &bytes, int offset, const void *data, int size) {
    memcpy(bytes.data() + offset, data, size_t(size));
}

TEST_F(GLShaderLlvmpipe, FlushedBlocksHoldTheStd140LayoutOfTheMembersWritten) {
    // Set before the shader is built and kept until the end of the test.
    ScopedVariable use("gl_render_use_arb_uniform_buffer_object", 1);
    GLShader shader(PLAIN_VERTEX, BLOCK_FRAGMENT, nullptr);
    ASSERT_NE(shader.getProgramID(), 0u);
    // This has to follow the Values block of BLOCK_FRAGMENT member by member. A matrix is given as
    // 16 words with the alignment of its columns.
    const std::vector<Std140Member> members = {{"f", 1, 1, 1},  {"v2", 2, 2, 1}, {"a3", 4, 3, 3},
                                               {"v4", 4, 4, 1}, {"m", 4, 16, 1}, {"i", 1, 1, 1}};
    std::vector<int> offsets = std140Offsets(members);
    const float f = 1.5f, v2[2] = {2.0f, 3.0f}, v4[4] = {4.0f, 5.0f, 6.0f, 7.0f};
    // Four elements for an array of three: the fourth must not reach v4.
    const float a3[12] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
    float m[16];
    // The values of the members do not overlap, so a member written to the wrong place is
    // recognised in the failing bytes.
    for (int k = 0; k < 16; k++)
        m[k] = float(100 + k);
    const int i = 42;
    // v4 is written first on purpose of the check below: the array written after it has one
    // element too many, and 19, 20, 21 would land at byte 64, where v4 starts, with no later write
    // to cover the damage.
    shader.setParameterFloat("v4", v4, 4);
    shader.setParameterFloat("f", &f, 1);
    shader.setParameterFloat("v2", v2, 2);
    shader.setParameterFloatArray("a3", a3, 3, 4);
    shader.setParameterFloat("m", m, 16);
    shader.setParameterInt("i", &i, 1);
    // The setters may only collect the values; after the flush they have to be in the buffer.
    shader.flush();

    // Called for the size of the block alone, since the contents are overwritten on the next line.
    std::vector<unsigned char> expected = blockBuffer(shader.getProgramID());
    // Bytes that belong to no member are expected to hold 0xff, for instance bytes 4 to 7 between
    // f and v2. The comparison thus also catches writes into the padding.
    std::fill(expected.begin(), expected.end(), 0xff);
    put(expected, offsets[0], &f, 4);
    put(expected, offsets[1], v2, 8);
    // Each element starts 16 bytes after the one before it but fills only 12, which leaves 4 bytes
    // of padding per element.
    for (int e = 0; e < 3; e++)
        put(expected, offsets[2] + 16 * e, a3 + 3 * e, 12);
    put(expected, offsets[3], v4, 16);
    put(expected, offsets[4], m, 64);
    put(expected, offsets[5], &i, 4);
    EXPECT_EQ(blockBuffer(shader.getProgramID()), expected);
}

TEST_F(GLShaderLlvmpipe, AWholeBlockLargerThanTheBlockIsCutAtItsEnd) {
    GLShader shader(PLAIN_VERTEX, BLOCK_FRAGMENT, nullptr);
    ASSERT_NE(shader.getProgramID(), 0u);
    // The size is asked from the driver, so the test does not depend on how it rounds the end of
    // the block.
    size_t size = blockBuffer(shader.getProgramID()).size();
    std::vector<unsigned char> data(size + 256);
    // The bytes count up and start again after 255, so data copied with a shift does not match.
    for (size_t k = 0; k < data.size(); k++)
        data[k] = static_cast<unsigned char>(k);
    log.clear();
    // The oversized write is made twice but reported once, so a setting repeated each frame does
    // not flood the log.
    for (int pass = 0; pass < 2; pass++)
        shader.setParameter("m", data.data(), int(data.size()));
    // The data starts at the beginning of the block and not at the offset of m: with raw data the
    // name only selects the block. No flush is called, so the write has to reach the buffer by
    // itself.
    EXPECT_EQ(blockBuffer(shader.getProgramID()),
              std::vector<unsigned char>(data.begin(), data.begin() + long(size)));
    ASSERT_EQ(log.texts("e").size(), 1u);
    EXPECT_NE(log.texts("e")[0].find("\"m\""), std::string::npos);
}

/* The processed texts, as the "export" directive writes them.
 */

std::string readFile(const std::string &name) {
    // A file that cannot be opened gives an empty string, which then fails the search for the
    // expected text.
    std::ifstream file(name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A source whose processed text is judged twice, by the driver as it loads and by glslangValidator
// from the exported file.
struct ExportCase {
    const char *name;
    const char *source;
    // The name also serves as the file's extension and decides which load function is called.
    const char *stage;    // glslangValidator's name
    const char *expected; // text the exported file holds
    int valid;            // 1 when the driver and glslangValidator both take it
    // Needed by the sources that hold both stages, as the validator takes a single stage at a
    // time.
    const char *defines = nullptr;
};

class GLShaderExports : public GLShaderLlvmpipe, public testing::WithParamInterface<ExportCase> {};

TEST_P(GLShaderExports, AreJudgedAlikeByTheDriverAndGlslang) {
    const ExportCase &c = GetParam();
    std::string folder = testing::TempDir();
    // The exported file goes into this folder. The setting is shared by all shaders, so it is
    // cleared right after the load, before any check can fail.
    Shader::setCachePath(folder.c_str());
    // The name of the case is part of the file name, so the cases do not overwrite each other's
    // files.
    std::string file = std::string("export_") + c.name + "." + c.stage;
    // The directive is added as the last line, outside any condition of the source, so it takes
    // effect under each set of defines. The source has to end with a line end for this to work.
    std::string source = std::string(c.source) + "export " + file + "\n";
    GLShader shader;
    int loaded = std::string(c.stage) == "vert" ? shader.loadVertex(source.c_str(), c.defines)
                                                : shader.loadFragment(source.c_str(), c.defines);
    Shader::setCachePath(nullptr);
    EXPECT_EQ(loaded, c.valid);
    // The file is written even when the driver rejects the text, so the failing case can be
    // examined as well.
    std::string text = readFile(folder + file);
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    // The directive has to be gone from the text, since it means nothing to a GLSL compiler.
    EXPECT_EQ(text.find("export"), std::string::npos) << text;
    // The stage is passed explicitly, so the validator does not have to take it from the file
    // name. The program must be installed for these tests.
    ProcessResult checked = runProgram({"glslangValidator", "-S", c.stage, folder + file});
    // An exit status of 0 means that the text was accepted, which has to agree with the driver's
    // verdict.
    EXPECT_EQ(checked.status == 0, c.valid != 0) << checked.output;
}

// The first row shows the suffix rule: 1.5f becomes 1.5 and 2.5e-1F becomes 2.5e-1, because the
// letter follows a number with a point. The last two rows take the same source and get one stage
// each through their define.
INSTANTIATE_TEST_SUITE_P(
    Cases, GLShaderExports,
    testing::Values(
        ExportCase{"suffixes",
                   "##version 150\nout vec4 s_frag_color;\nconst int n = 15;\n"
                   "void main() { s_frag_color = vec4(1.5f, 2.5e-1F, float(n), 1.0); }\n",
                   "frag", "vec4(1.5, 2.5e-1, float(n), 1.0)", 1},
        // An integer keeps its letter, which no GLSL compiler takes.
        ExportCase{"integer",
                   "##version 150\nout vec4 s_frag_color;\nconst int n = 15f;\n"
                   "void main() { s_frag_color = vec4(float(n)); }\n",
                   "frag", "n = 15f;", 0},
        ExportCase{"block", BLOCK_FRAGMENT, "frag", "uniform Values", 1},
        ExportCase{"vertex", PLAIN_VERTEX, "vert", "gl_Position = s_attribute_0", 1},
        ExportCase{"plain", PLAIN_FRAGMENT, "frag", "uniform mat4 m4;", 1},
        ExportCase{"one_file_vertex", ONE_FILE, "vert", "in vec4 s_attribute_0;", 1, "VERTEX"},
        ExportCase{"one_file_fragment", ONE_FILE, "frag", "uniform sampler2D s_texture_31;", 1,
                   "FRAGMENT"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
