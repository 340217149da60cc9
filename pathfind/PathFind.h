/* PathFind: the process-wide queue of delayed route searches.
 *
 * A route asked for with a delay of N frames waits here (start, goal, countdown, kind of
 * search); once a frame update counts every request down and runs the searches that fall due,
 * in the order of the routes' identifiers, one after the other. On a machine with two or more
 * cores the engine runs the update as a background job between its update and swap phases
 * (unless pathfind_threaded is 0); otherwise on the main thread in its render phase. Before the
 * frame's searches the navigation nodes moved since the last frame are linked again.
 *
 * Rules of use:
 * - One instance, made by the engine; the requests are touched by the main thread during the
 *   update phase and by the job until wait returns, never both: no lock is taken.
 * - runAsync and update are called from the main thread; wait returns once the job is done.
 * - A request runs when its decremented countdown is 0 or less, so a restored countdown of 0 or
 *   below runs at the next update. Requests of other kinds than 2 and 3 run no search.
 * - Saved states are outside input: a short record, a point that is not finite or a route id
 *   that no route has fails the restore with a logged error (the entries read before stay).
 */

#pragma once

#include "corelib/CPUShader.h"
#include "corelib/Map.h"
#include "math/Vec3.h"

class PathRoute;
class Stream;

class PathFind {
public:
    PathFind();
    virtual ~PathFind();
    PathFind(const PathFind &) = delete;
    PathFind &operator=(const PathFind &) = delete;

    int hasWorker() const { return job != nullptr; }
    // Links moved navigation nodes, then starts the job with one part.
    void runAsync();
    void wait();
    float getTime() const { return time; }
    // Links moved navigation nodes, then runs the due searches.
    void update();

    void addRoute2D(PathRoute *route, const vec3 &start, const vec3 &goal, int countdown);
    void addRoute3D(PathRoute *route, const vec3 &start, const vec3 &goal, int countdown);
    void removeRoute(PathRoute *route);
    int getNumRoutes() const { return requests.size(); }

    int saveState(Stream &stream) const;
    int restoreState(Stream &stream);

private:
    struct Request {
        vec3 start;
        vec3 goal;
        int countdown = 0;
        int type = 0;
    };

    using UpdateJob = CPUShaderObject0<PathFind, void (PathFind::*)(int, int)>;

    void update_job(int part, int num);
    void run_requests();
    void add_route(PathRoute *route, const vec3 &start, const vec3 &goal, int countdown,
                   int type);
    static void run_request(PathRoute *route, const Request &request);

    UpdateJob *job = nullptr;
    float time = 0.0f;
    // By route identifier, so that searches and saved states follow a stable order.
    Map<int, Request> requests;
};
