#include "pathfind/PathFind.h"

#include "corelib/ConsoleVariable.h"
#include "corelib/Log.h"
#include "corelib/SystemInfo.h"
#include "corelib/Timer.h"
#include "corelib/VectorStack.h"
#include "pathfind/Navigation.h"
#include "pathfind/PathRoute.h"
#include "render/resources/StateStream.h"

#include <cmath>

namespace {

// Read by the engine's frame, which chooses between the job and the main thread.
ConsoleVariableBool pathfind_threaded("pathfind_threaded",
                                      "multiple-threaded pathfinding toggle\n"
                                      "0 is not to use multiple-threaded pathfinding\n"
                                      "1 is to use multiple-threaded pathfinding\n",
                                      1, 1);

enum {
    SEARCH_2D = 2,
    SEARCH_3D = 3,
};

int isFinite(const vec3 &v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

PathFind::PathFind() {
    Log::message("---- PathFind ----\n");
    if (System::getCPUCount() < 2) {
        Log::message("PathFind: Single-threaded\n");
    } else {
        Log::message("PathFind: Multi-threaded\n");
        job = new UpdateJob(this, &PathFind::update_job);
    }
    Log::message("\n");
}

PathFind::~PathFind() {
    delete job;
}

void PathFind::runAsync() {
    Navigation::relinkNavigations();
    if (job != nullptr)
        job->runAsync(1);
}

void PathFind::wait() {
    if (job == nullptr)
        return;
    while (job->isRunning()) {
    }
}

void PathFind::update() {
    Navigation::relinkNavigations();
    run_requests();
}

void PathFind::update_job(int, int) {
    run_requests();
}

void PathFind::run_request(PathRoute *route, const Request &request) {
    if (request.type == SEARCH_2D)
        PathRoute::search2D(route, request.start, request.goal);
    else if (request.type == SEARCH_3D)
        PathRoute::search3D(route, request.start, request.goal);
}

// The map is left alone during the walk: finished requests go after it.
void PathFind::run_requests() {
    long long begin = Timer::getTime();
    VectorStack<int, 128> finished;
    for (auto it = requests.begin(); it != requests.end(); ++it) {
        Request &request = it->data;
        request.countdown = request.countdown > 0 ? request.countdown - 1 : 0;
        if (request.countdown > 0)
            continue;
        if (PathRoute *route = PathRoute::getInstance(it->key))
            run_request(route, request);
        finished.append(it->key);
    }
    for (int id : finished)
        requests.release(requests.remove(id));
    long long elapsed = Timer::getTime() - begin;
    time = float(elapsed) * 0.000001f * 0.1f + time * 0.9f;
}

void PathFind::add_route(PathRoute *route, const vec3 &start, const vec3 &goal, int countdown,
                         int type) {
    Request &request = requests.append(route->getID())->data;
    request.start = start;
    request.goal = goal;
    request.countdown = countdown;
    request.type = type;
}

void PathFind::addRoute2D(PathRoute *route, const vec3 &start, const vec3 &goal, int countdown) {
    add_route(route, start, goal, countdown, SEARCH_2D);
}

void PathFind::addRoute3D(PathRoute *route, const vec3 &start, const vec3 &goal, int countdown) {
    add_route(route, start, goal, countdown, SEARCH_3D);
}

void PathFind::removeRoute(PathRoute *route) {
    requests.release(requests.remove(route->getID()));
}

/******************************************************************************\
*
* State
*
\******************************************************************************/

int PathFind::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.i32(requests.size());
    for (auto it = requests.begin(); it != requests.end(); ++it) {
        const Request &request = it->data;
        out.i32(it->key);
        out.v3(request.start);
        out.v3(request.goal);
        out.i32(request.countdown);
        out.i32(request.type);
    }
    return 1;
}

// Entries are read one at a time, so a damaged count ends at the end of the bytes.
int PathFind::restoreState(Stream &stream) {
    StateReader in(stream);
    int num = 0;
    in.count(num);
    for (int i = 0; i < num && in.ok; i++) {
        int id = 0;
        in.i32(id);
        if (!in.ok)
            break;
        PathRoute *route = PathRoute::getRoute(id);
        if (route == nullptr) {
            Log::error("PathFind::restoreState(): can't find 0x%08x route id\n", id);
            return 0;
        }
        Request request;
        in.v3(request.start);
        in.v3(request.goal);
        in.i32(request.countdown);
        in.i32(request.type);
        if (in.ok && (!isFinite(request.start) || !isFinite(request.goal))) {
            Log::error("PathFind::restoreState(): bad request of 0x%08x route id\n", id);
            return 0;
        }
        if (in.ok)
            requests.append(id)->data = request;
    }
    if (!in.ok) {
        Log::error("PathFind::restoreState(): unexpected end of stream\n");
        return 0;
    }
    return 1;
}
