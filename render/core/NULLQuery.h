/* NULLQuery and NULLQueryAsync: occlusion queries of the null back end. A query always has its
 * result and counts every object as visible, so query-driven culling never hides anything; the
 * asynchronous pool runs on null queries.
 */

#pragma once

#include "render/resources/Query.h"

class NULLQuery : public Query {
public:
    void clear() override {}
    void destroy() override {}
    void begin() override {}
    void end() override {}
    int isAvailable() override { return 1; }
    int getResult() override { return 1; }
    int getData(void *, int) override { return 0; }
};

class NULLQueryAsync : public QueryAsync {
protected:
    Query *create_query() override { return new NULLQuery(); }
};
