/*
 * Supplies the base class with an empty D3D9Texture to fill.
 */
#include "render/d3d9/D3D9TextureImage.h"

#include "render/d3d9/D3D9Texture.h"

Texture *D3D9TextureImage::create_texture() {
    return new D3D9Texture();
}
