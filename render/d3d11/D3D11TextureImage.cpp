/*
 * Supplies the base class with a new D3D11Texture on request.
 */
#include "render/d3d11/D3D11TextureImage.h"

#include "render/d3d11/D3D11Texture.h"

Texture *D3D11TextureImage::create_texture() {
    return new D3D11Texture();
}
