/* Query and QueryAsync: occlusion queries, and a pool that runs them without stalling.
 *
 * A Query counts the samples that pass between begin and end; a back end derives from it. Until
 * a result exists (no GPU object, or after clear) it reads as visible: available, result 1.
 *
 * QueryAsync cycles its queries through three lists: free (ready for reuse), active (begun, not
 * ended; a stack, so begin/end pairs nest) and pending (ended, waiting for their result; first
 * in, first out). Results come out in the order the queries ended: getResult answers only when
 * the oldest pending query is available and returns 0 while it is not, even when later ones
 * are, so callers poll once per frame. A back end supplies create_query.
 *
 * Rules of use:
 * - Every query of the pool belongs to it; clear deletes them all, destroy forgets their GPU
 *   objects first (device lost).
 * - Used by the rendering thread only.
 */

#pragma once

#include "corelib/Vector.h"

class Query {
public:
    Query() = default;
    virtual ~Query() = default;
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    virtual void clear() = 0;
    virtual void destroy() = 0;
    virtual void begin() = 0;
    virtual void end() = 0;
    virtual int isAvailable() = 0;
    virtual int getResult() = 0;
    // Back ends without such data return 0.
    virtual int getData(void *data, int size) = 0;
};

class QueryAsync {
public:
    QueryAsync() = default;
    virtual ~QueryAsync();
    QueryAsync(const QueryAsync &) = delete;
    QueryAsync &operator=(const QueryAsync &) = delete;

    void begin();
    void end();
    int isAvailable();
    int getResult();
    int getData(void *data, int size);

    void clear();
    void destroy();

protected:
    virtual Query *create_query() = 0;

private:
    // The oldest pending query once it is available, moved to the free list; else null.
    Query *take_available();

    Vector<Query *> active;
    Vector<Query *> pending;
    Vector<Query *> free;
};
