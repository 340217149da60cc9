/*
 * Runs one OpenGL occlusion query and remembers its last count, so a reader gets an answer at once
 * while a newer count is pending. An end must follow a begin, which makes the name if there is
 * none.
 */
#include "render/gl/GLQuery.h"

#include "render/gl/GLFunctions.h"

GLQuery::~GLQuery() {
    if (query && gl.glIsQuery(query))
        gl.glDeleteQueries(1, &query);
}

void GLQuery::clear() {
    result = 1;
}

void GLQuery::destroy() {
    query = 0;
    result = 1;
}

void GLQuery::begin() {
    if (query == 0)
        gl.glGenQueries(1, &query);
    gl.glBeginQuery(GL_SAMPLES_PASSED, query);
}

void GLQuery::end() {
    gl.glEndQuery(GL_SAMPLES_PASSED);
}

int GLQuery::isAvailable() {
    if (query == 0)
        return 1;
    GLint available = 0;
    gl.glGetQueryObjectiv(query, GL_QUERY_RESULT_AVAILABLE, &available);
    return available != 0;
}

int GLQuery::getResult() {
    // Asking for GL_QUERY_RESULT too early would block until the GPU catches up.
    if (query == 0 || !isAvailable())
        return result;
    GLuint count = 0;
    gl.glGetQueryObjectuiv(query, GL_QUERY_RESULT, &count);
    result = static_cast<int>(count);
    return result;
}

int GLQuery::getData(void *, int) {
    return 0;
}
