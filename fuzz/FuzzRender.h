/* FuzzRender: the null render object that the render settings targets feed, made once, with a
 * host that reports a loaded world (the settings file is read only then).
 *
 * Rules of use: get() resets the settings to their defaults before each input; the object lives
 * until the process ends.
 */
#pragma once

#include "render/core/NULLRender.h"
#include "render/core/RenderHost.h"

class FuzzRender {
public:
    static NULLRender &get() {
        static FuzzRender fuzz;
        fuzz.render.setDefaults();
        return fuzz.render;
    }

private:
    struct Host : RenderHost {
        int isWorldLoaded() const override { return 1; }
    };

    FuzzRender() { RenderHost::set(&host); }

    Host host;
    NULLRender render;
};
