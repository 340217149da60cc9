#include "corelib/Log.h"
#include "image/Image.h"
#include "platform/EngineGlobals.h"
#include "render/core/EnvironmentProjection.h"
#include "render/core/Render.h"
#include "render/core/RenderManager.h"
#include "render/resources/Texture.h"

/******************************************************************************\
*
* Environment
*
\******************************************************************************/

// The image lives only while it is projected; a file that cannot become a raw cube clears the
// setting, so no stale coefficients outlive a bad file.
int Render::setEnvironmentTextureName(const char *name) {
    settings.environment_texture = name;
    if (settings.environment_texture.empty()) {
        setEnvironmentCoefficients(nullptr);
        return 1;
    }
    const char *file = settings.environment_texture.get();
    Image image;
    int ok = image.load(file);
    if (!ok) {
        Log::error("Render::setEnvironmentTextureName(): can't load \"%s\" file\n", file);
    } else if ((image.isCombinedFormat() && !image.decombine()) ||
               (image.isCompressedFormat() && !image.decompress())) {
        Log::error("Render::setEnvironmentTextureName(): bad image format %s in \"%s\" file\n",
                   image.getFormatName(), file);
        ok = 0;
    } else if (image.getType() != Image::IMAGE_CUBE && !image.convertToType(Image::IMAGE_CUBE)) {
        Log::error("Render::setEnvironmentTextureName(): bad image type %s in \"%s\" file\n",
                   image.getTypeName(), file);
        ok = 0;
    }
    if (!ok) {
        setEnvironmentTextureName(nullptr);
        return 0;
    }
    vec4 coefficients[9];
    projectEnvironmentCube(image, coefficients);
    setEnvironmentCoefficients(coefficients);
    return 1;
}

/******************************************************************************\
*
* Colour table
*
\******************************************************************************/

void Render::drop_color_image() {
    if (color_image == nullptr)
        return;
    delete color_image;
    color_image = nullptr;
    color_changed = 1;
}

// The table must be a 3D image of 8-bit raw channels; function and name shape the messages
// (a null name leaves it out). A refused table is dropped.
int Render::check_color_image(const char *function, const char *name) {
    const char *in = name ? " in \"" : "";
    const char *file = name ? name : "";
    const char *close = name ? "\" file" : "";
    int ok = 1;
    if (color_image->getType() != Image::IMAGE_3D && !color_image->convertToType(Image::IMAGE_3D)) {
        Log::error("Render::%s(): bad image type %s%s%s%s\n", function, color_image->getTypeName(),
                   in, file, close);
        ok = 0;
    } else if (!color_image->isUCharFormat() || !color_image->isRawFormat()) {
        Log::error("Render::%s(): bad image format %s%s%s%s\n", function,
                   color_image->getFormatName(), in, file, close);
        ok = 0;
    }
    color_changed = 1;
    if (!ok)
        drop_color_image();
    return ok;
}

int Render::setColorTextureName(const char *name) {
    settings.color_texture = name;
    if (settings.color_texture.empty()) {
        drop_color_image();
        return 1;
    }
    delete color_image;
    color_image = new Image();
    const char *file = settings.color_texture.get();
    int ok = 0;
    if (!color_image->load(file))
        Log::error("Render::setColorTextureName(): can't load \"%s\" file\n", file);
    else
        ok = check_color_image("setColorTextureName", file);
    if (!ok) {
        settings.color_texture.clear();
        drop_color_image();
    }
    return ok;
}

int Render::setColorTextureImage(const Image &image) {
    settings.color_texture.clear();
    if (!image.isLoaded()) {
        drop_color_image();
        return 1;
    }
    delete color_image;
    color_image = new Image(image);
    return check_color_image("setColorTextureImage", nullptr);
}

int Render::getColorTextureImage(Image &image) const {
    if (color_image == nullptr)
        return 0;
    image = *color_image;
    return 1;
}

/******************************************************************************\
*
* Lens
*
\******************************************************************************/

// What the render manager gives for a name it cannot load is kept: the lens pass draws its
// stand-in like any other texture.
int Render::setHDRLensTextureName(const char *name) {
    settings.hdr_lens_texture_name = name;
    if (settings.hdr_lens_texture_name.empty() || engine_globals.render_manager == nullptr) {
        hdr_lens_texture.clear();
        return 1;
    }
    hdr_lens_texture = engine_globals.render_manager->loadTexture(
        settings.hdr_lens_texture_name.get(), Texture::FILTER_LINEAR);
    return 1;
}
