/* GLTextureImage: the OpenGL form of a TextureImage, whose texture is a GLTexture made from the
 * held image on first use.
 *
 * Rules of use: see TextureImage; main thread only, with the context current.
 */

#pragma once

#include "render/resources/TextureImage.h"

class GLTextureImage : public TextureImage {
protected:
    Texture *create_texture() override;
};
