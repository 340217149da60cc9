/* Stand-in of path finding, until it is built.
 *
 * Path finding has no worker job, so the engine runs it in its render step.
 *
 * Rules of use: see SeamCalls. The names are those of the real classes, which replace them.
 */

#pragma once

#include "engine/seams/SeamState.h"

class Stream;

class PathFind {
public:
    PathFind();
    ~PathFind();
    int hasWorker() const { return 0; }
    void runAsync();
    void wait();
    void update();
    float getTime() const { return 0.0f; }
    int saveState(Stream &stream) const { return SeamState::save(stream); }
    int restoreState(Stream &stream) { return SeamState::restore(stream); }
};
