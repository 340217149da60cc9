/* GLTexture: the OpenGL form of a texture. So far it holds what the render state needs to bind
 * one: its OpenGL target and name, both 0 while no texture exists; creating and filling
 * textures comes with the classes that make them.
 *
 * Rules of use:
 * - Every texture of the OpenGL back end is a GLTexture: the render state binds the textures
 *   it is given as such.
 * - bind and unbind go through GLExt's binding cache, which may leave another unit active.
 * - Main thread only, with the context current.
 */

#pragma once

#include "render/resources/Texture.h"

class GLTexture : public Texture {
public:
    unsigned int getTarget() const { return target; }
    unsigned int getTextureID() const { return texture; }

    void bind(int unit) const;
    // Unit gets texture 0 of the 2D target.
    void unbind(int unit) const;

protected:
    unsigned int target = 0;
    unsigned int texture = 0;
};
