#include "render/gl/GLTexture.h"

#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"

void GLTexture::bind(int unit) const {
    GLExt::setTexture(unit, target, texture);
}

void GLTexture::unbind(int unit) const {
    GLExt::setTexture(unit, GL_TEXTURE_2D, 0);
}
