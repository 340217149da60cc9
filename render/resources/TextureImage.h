/* TextureImage: an Image kept on the CPU together with the texture made from it on first use.
 *
 * The GUI holds its skin and widget images this way: the image stays for the object's whole
 * life, the texture exists only between getTexture and destroyTexture, so that a lost device
 * costs nothing but the next getTexture making the texture again. A back end derives from it
 * and supplies create_texture, an empty texture of its own class.
 *
 * Rules of use:
 * - setImage before anything else: without an image getTexture returns null and updateImage
 *   refuses.
 * - The texture and the image belong to this object; used by the rendering thread only.
 */

#pragma once

class Image;
class Texture;

class TextureImage {
public:
    TextureImage();
    virtual ~TextureImage();
    TextureImage(const TextureImage &) = delete;
    TextureImage &operator=(const TextureImage &) = delete;

    // Drops the texture and the image and keeps a copy of image with the flags; returns 1.
    int setImage(const Image &image, int flags);
    // Copies image into the held one and uploads it when a texture exists; 1 on success.
    int updateImage(const Image &image);

    Texture *getTexture();
    // Deletes the texture after its destroy (the device is gone); the image stays.
    void destroyTexture();

    const Image *getImage() const { return image; }
    int getWidth() const;
    int getHeight() const;

protected:
    virtual Texture *create_texture() = 0;

private:
    Texture *texture;
    Image *image;
    int flags;
};
