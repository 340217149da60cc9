/* D3D9TextureImage: the Direct3D 9 form of a TextureImage, whose texture is a D3D9Texture made
 * from the held image on first use.
 *
 * Rules of use: as TextureImage's; main thread only, with D3D9Ext holding the device.
 */

#pragma once

#include "render/resources/TextureImage.h"

class D3D9TextureImage : public TextureImage {
protected:
    Texture *create_texture() override;
};
