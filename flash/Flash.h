/* Flash: a player of one Flash movie, as the render manager makes it for a back end.
 *
 * The player itself (reading the movie, its display list and its scripts) is not built yet:
 * a Flash object holds the name of its movie file. Each back end derives the renderer of its
 * graphics API; NULLFlash, the null back end's, draws nothing.
 *
 * Rules of use: made by RenderManager::createFlash, owned by the caller; main thread only.
 */

#pragma once

#include "corelib/String.h"

class Flash {
public:
    explicit Flash(const char *name);
    virtual ~Flash() = default;
    Flash(const Flash &) = delete;
    Flash &operator=(const Flash &) = delete;

    const char *getName() const { return name.get(); }

private:
    String name;
};

class NULLFlash : public Flash {
public:
    explicit NULLFlash(const char *name) : Flash(name) {}
};
