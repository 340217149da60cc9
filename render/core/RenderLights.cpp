#include "render/core/RenderLights.h"

#include "render/core/Render.h"

void RenderLights::init() {
    post = render->getPost();
}
