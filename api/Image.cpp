/* Velorin::Image over the engine's images: ImageInterface forwards every slot to the engine image
 * it holds; pixel records are copied lane by lane both ways.
 */

#include "api/ImageInterface.h"

namespace Velorin {

Image::~Image() = default;

Image *Image::create_image() {
    return ImageInterface::create();
}
Image *Image::create_image(const char *name) {
    return ImageInterface::create(name);
}
Image *Image::create_image(Ptr<Image> image) {
    const ::Image *found = ImageInterface::get(image.get());
    return found ? ImageInterface::create(*found) : ImageInterface::create();
}
void Image::release(Image *image) {
    delete image;
}

int operator==(const Image &i0, const Image &i1) {
    return ImageInterface::same(i0, i1);
}
int operator!=(const Image &i0, const Image &i1) {
    return !ImageInterface::same(i0, i1);
}

} // namespace Velorin
