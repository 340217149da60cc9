/*
 * Moves query pointers between the three lists: begin takes or creates one, end queues it for its
 * result, and a successful read of the oldest hands it back for reuse.
 */
#include "render/resources/Query.h"

#include <initializer_list>

QueryAsync::~QueryAsync() {
    clear();
}

void QueryAsync::begin() {
    Query *query;
    if (free.size()) {
        query = *free.last();
        free.remove(free.size() - 1, 1);
    } else {
        query = create_query();
    }
    active.append(query);
    query->begin();
}

void QueryAsync::end() {
    // An end without a matching begin is ignored.
    if (!active.size())
        return;
    Query *query = *active.last();
    active.remove(active.size() - 1, 1);
    pending.append(query);
    query->end();
}

int QueryAsync::isAvailable() {
    return pending.size() && pending[0]->isAvailable();
}

Query *QueryAsync::take_available() {
    if (!isAvailable())
        return nullptr;
    Query *query = pending[0];
    pending.remove(0, 1);
    free.append(query);
    return query;
}

// A 0 means either that no sample passed or that no result is ready; isAvailable, asked first,
// tells them apart, since a successful read takes the query out of the queue.
int QueryAsync::getResult() {
    Query *query = take_available();
    return query ? query->getResult() : 0;
}

int QueryAsync::getData(void *data, int size) {
    Query *query = take_available();
    return query ? query->getData(data, size) : 0;
}

void QueryAsync::clear() {
    for (Vector<Query *> *list : {&active, &pending, &free}) {
        for (Query *query : *list)
            delete query;
        list->clear();
    }
}

void QueryAsync::destroy() {
    for (Vector<Query *> *list : {&active, &pending, &free}) {
        for (Query *query : *list)
            query->destroy();
    }
    clear();
}
