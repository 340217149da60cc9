// OpenGL occlusion queries over the recording driver: the name made once on the first begin, the
// count read only when available (the previous one standing meanwhile, 1 before any), and a new
// name after the context was lost; the pool makes OpenGL queries.

#include "render/gl/GLQuery.h"

#include "render/gl/GLRenderManager.h"
#include "tests/render/gl/GLRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using GLRecorder::call;
using GLRecorder::record;
using Lines = std::vector<std::string>;

// What the fake driver answers for the query objects.
GLuint query_next_name = 0x200;
GLint query_available = 0;
GLuint query_count = 0;

// Puts fakes for the query entry points on top of the recording driver. They are lambdas without
// captures, as plain function pointers need, so their answers come from the variables above, which
// a test sets before it asks the query object.
class GLQueryRecording : public GLRecording {
protected:
    void SetUp() override {
        // Must run first: it replaces the whole function table, which would wipe out any query
        // fakes set before it.
        GLRecording::SetUp();
        // These variables outlive a test, so each test starts them afresh; the expected lines
        // count on the first name being 0x200.
        query_next_name = 0x200;
        query_available = 0;
        query_count = 0;
        gl.glGenQueries = [](GLsizei, GLuint *names) {
            names[0] = query_next_name++;
            record("glGenQueries", names[0]);
        };
        gl.glIsQuery = [](GLuint name) {
            record("glIsQuery", name);
            return GLboolean(GL_TRUE);
        };
        gl.glDeleteQueries = [](GLsizei, const GLuint *names) {
            record("glDeleteQueries", names[0]);
        };
        gl.glBeginQuery = [](GLenum target, GLuint name) { record("glBeginQuery", target, name); };
        gl.glEndQuery = [](GLenum target) { record("glEndQuery", target); };
        gl.glGetQueryObjectiv = [](GLuint name, GLenum what, GLint *value) {
            record("glGetQueryObjectiv", name, what);
            *value = query_available;
        };
        gl.glGetQueryObjectuiv = [](GLuint name, GLenum what, GLuint *value) {
            record("glGetQueryObjectuiv", name, what);
            *value = query_count;
        };
    }
};

TEST_F(GLQueryRecording, CountsAsVisibleWithoutCallsBeforeTheFirstBegin) {
    GLQuery query;
    EXPECT_EQ(query.isAvailable(), 1);
    EXPECT_EQ(query.getResult(), 1);
    char data[4] = {};
    EXPECT_EQ(query.getData(data, sizeof(data)), 0);
    // The empty list shows that the answers above came from the object itself, not from the
    // driver.
    EXPECT_EQ(takeCalls(), Lines{});
}

TEST_F(GLQueryRecording, MakesItsNameOnceAndCountsSamplesPassed) {
    GLQuery query;
    for (int frame = 0; frame < 2; frame++) {
        query.begin();
        query.end();
    }
    // Two frames give two begin and end pairs but a single glGenQueries, so the second begin
    // reused 0x200.
    EXPECT_EQ(takeCalls(), (Lines{call("glGenQueries", 0x200),
                                  call("glBeginQuery", GL_SAMPLES_PASSED, 0x200),
                                  call("glEndQuery", GL_SAMPLES_PASSED),
                                  call("glBeginQuery", GL_SAMPLES_PASSED, 0x200),
                                  call("glEndQuery", GL_SAMPLES_PASSED)}));
}

// What the driver answers in one step, and what getResult must then return.
struct ResultStep {
    GLint available;
    GLuint count;
    int result;
};

TEST_F(GLQueryRecording, KeepsTheLastCountWhileTheNewOneIsNotAvailable) {
    const ResultStep steps[] = {
        {0, 7, 1},   // nothing read yet: still visible
        {1, 0, 0},   // hidden
        {0, 50, 0},  // the hidden count stands
        {1, 42, 42}, // the new count arrives
        {0, 0, 42},
    };
    GLQuery query;
    query.begin();
    query.end();
    // Drops the begin and end lines, so that the list taken after the loop holds only reads.
    takeCalls();
    // The steps share one query, so their order matters: in the third the driver holds 50 but is
    // not ready, and the 0 read in the second is returned.
    for (const ResultStep &step : steps) {
        query_available = step.available;
        query_count = step.count;
        EXPECT_EQ(query.isAvailable(), step.available);
        EXPECT_EQ(query.getResult(), step.result) << step.available << " " << step.count;
    }
    Lines reads = takeCalls();
    // The last step is unavailable, so the availability check must be the final call, with no
    // glGetQueryObjectuiv after it.
    EXPECT_EQ(reads.back(), call("glGetQueryObjectiv", 0x200, GL_QUERY_RESULT_AVAILABLE));
    query.clear();
    query_available = 0;
    // Before clear() this would have been 42; with nothing available, the 1 can only be the
    // starting value.
    EXPECT_EQ(query.getResult(), 1);
}

TEST_F(GLQueryRecording, MakesANewNameAfterTheContextWasLost) {
    auto query = std::make_unique<GLQuery>();
    query->begin();
    query->end();
    query_available = 1;
    // The driver's count is still 0 from SetUp, which differs from the starting 1 and so makes the
    // reset by destroy() visible below.
    ASSERT_EQ(query->getResult(), 0);
    takeCalls();
    query->destroy();
    EXPECT_EQ(query->getResult(), 1);
    EXPECT_EQ(query->isAvailable(), 1);
    // destroy() leaves 0x200 without a glDeleteQueries.
    EXPECT_EQ(takeCalls(), Lines{});
    query->begin();
    // Runs the destructor, which asks glIsQuery about the name before deleting it.
    query.reset();
    EXPECT_EQ(takeCalls(), (Lines{call("glGenQueries", 0x201),
                                  call("glBeginQuery", GL_SAMPLES_PASSED, 0x201),
                                  call("glIsQuery", 0x201), call("glDeleteQueries", 0x201)}));
}

TEST_F(GLQueryRecording, ThePoolAndTheFactoryMakeOpenGLQueries) {
    GLQueryAsync pool;
    pool.begin();
    pool.end();
    query_available = 1;
    query_count = 9;
    // 9 differs from the starting 1, so it must have been read from the driver.
    EXPECT_EQ(pool.getResult(), 9);
    GLRenderManager manager;
    std::unique_ptr<Query> query(manager.createQuery());
    EXPECT_NE(dynamic_cast<GLQuery *>(query.get()), nullptr);
}

} // namespace
