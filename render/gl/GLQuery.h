/* GLQuery and GLQueryAsync: occlusion queries of the OpenGL back end.
 *
 * A GLQuery counts the samples that pass between begin and end (GL_SAMPLES_PASSED). Its OpenGL
 * name is made on the first begin and kept for every later frame. Reading the count never waits:
 * while the new count is not available the last one read stands, and 1 before any, so an object
 * stays visible until its query proves otherwise.
 *
 * Rules of use:
 * - destroy forgets the OpenGL name without calls (the context is gone); the next begin makes a
 *   new one.
 * - Main thread only, with the context current.
 */

#pragma once

#include "render/resources/Query.h"

class GLQuery : public Query {
public:
    GLQuery() = default;
    ~GLQuery() override;

    void clear() override;
    void destroy() override;
    void begin() override;
    void end() override;
    int isAvailable() override;
    int getResult() override;
    int getData(void *data, int size) override;

private:
    unsigned int query = 0;
    int result = 1;
};

class GLQueryAsync : public QueryAsync {
protected:
    Query *create_query() override { return new GLQuery(); }
};
