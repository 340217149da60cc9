/* D3D11TextureImage: the Direct3D 11 form of a TextureImage, whose texture is a D3D11Texture
 * made from the held image on first use.
 *
 * Rules of use: see TextureImage; main thread only, with D3D11Ext holding the device.
 */

#pragma once

#include "render/resources/TextureImage.h"

class D3D11TextureImage : public TextureImage {
protected:
    Texture *create_texture() override;
};
