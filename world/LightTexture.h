/* LightTexture: the texture that an omni or projected light projects, by name.
 *
 * It keeps the name and the render manager's handle. A non-empty name loads the texture with
 * the light's flags; an empty or null name releases the handle. get resolves the handle once
 * per engine frame under the handle's lock, waiting for a pending load, and gives the fallback
 * (the render core's white texture of the light's kind) when there is no texture, so a light
 * without one projects white.
 *
 * Rules of use: setName on the main thread; get from any thread.
 */

#pragma once

#include "corelib/String.h"
#include "render/core/RenderSharedPtr.h"

class LightTexture {
public:
    explicit LightTexture(int flags) : flags(flags) {}

    void setName(const char *name);
    const char *getName() const { return name.get(); }
    Texture *get(Texture *fallback);

private:
    int flags;
    String name;
    RenderSharedPtr<Texture> texture;
};
