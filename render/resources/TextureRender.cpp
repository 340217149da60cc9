#include "render/resources/TextureRender.h"

#include "corelib/Log.h"
#include "render/resources/Texture.h"

const char *TextureRender::getTypeName() const {
    if (type < TEXTURE_RENDER_2D || type > TEXTURE_RENDER_2D_ARRAY) {
        Log::error("TextureRender::getTypeName(): unknown texture render type %d\n", type);
        return "";
    }
    return Texture::getTypeName(type);
}

size_t TextureRender::getMemoryUsage() const {
    return 0;
}

int TextureRender::getMultisample() const {
    return Texture::getSampleCount(flags, MULTISAMPLE_2);
}
