/* ImageInterface: the hidden class of Velorin::Image, over an engine Image; every slot forwards
 * to the engine method of the same meaning, pixel records copied lane by lane both ways.
 *
 * Rules of use: as every handle (api/Handle.h); wrap hands out an engine image the engine keeps,
 * get is the reverse lookup (null for a null handle).
 */

#pragma once

#include "api/Handle.h"

#include "image/Image.h"

#include "Velorin/Image.h"

namespace Velorin {

// The exported and the engine pixel are unrelated types, so the value crosses lane by lane.
// Nothing is scaled or clamped: lanes 255, 128, 0, 64 arrive as 255, 128, 0, 64.
inline ::Image::Pixel pixelToEngine(const Velorin::Image::Pixel &p) {
    ::Image::Pixel e;
    // All four lanes are copied whatever the image's format; which of them count is left to the
    // engine method that receives the pixel.
    for (int lane = 0; lane < 4; lane++)
        e.i[lane] = p.i[lane];
    return e;
}

// The way back for the get slots, with the same lane order, so a pixel sent through both functions
// returns unchanged.
inline Velorin::Image::Pixel pixelFromEngine(const ::Image::Pixel &e) {
    Velorin::Image::Pixel p;
    for (int lane = 0; lane < 4; lane++)
        p.i[lane] = e.i[lane];
    return p;
}

// Slots use internal without a test because wrap, own and create never hand out a handle with a
// null engine image. Results are returned as the engine gives them; only pixels, directions and
// source images are converted on the way.
class ImageInterface : public Handle<ImageInterface, Velorin::Image, ::Image> {
public:
    // The engine method takes two more arguments than the public slot offers; they are fixed at 1
    // here and in the three creators below, so keep all four alike.
    int create2D(int width, int height, int format, int mipmaps) override {
        return internal->create2D(width, height, format, mipmaps, 1, 1);
    }
    int create3D(int width, int height, int depth, int format, int mipmaps) override {
        return internal->create3D(width, height, depth, format, mipmaps, 1, 1);
    }
    int createCube(int width, int height, int format, int mipmaps) override {
        return internal->createCube(width, height, format, mipmaps, 1, 1);
    }
    // The layer count comes before the format, where create3D has its depth. Both are plain
    // integers, so the compiler would not notice a swap.
    int create2DArray(int width, int height, int layers, int format, int mipmaps) override {
        return internal->create2DArray(width, height, layers, format, mipmaps, 1, 1);
    }
    int info(const char *name) override { return internal->info(name); }
    int load(const char *name, int skip) override { return internal->load(name, skip); }
    // Kept apart from the form with skip so that the engine's own one-argument load decides how a
    // plain load behaves.
    int load(const char *name) override { return internal->load(name); }
    int save(const char *name, float quality) override { return internal->save(name, quality); }
    void clear() override { internal->clear(); }
    int isLoaded() override { return internal->isLoaded(); }
    int getType() override { return internal->getType(); }
    const char *getTypeName() override { return internal->getTypeName(); }
    int getFormat() override { return internal->getFormat(); }
    const char *getFormatName() override { return internal->getFormatName(); }
    int isRawFormat() override { return internal->isRawFormat(); }
    int isUCharFormat() override { return internal->isUCharFormat(); }
    int isUShortFormat() override { return internal->isUShortFormat(); }
    int isHalfFormat() override { return internal->isHalfFormat(); }
    int isFloatFormat() override { return internal->isFloatFormat(); }
    int isCombinedFormat() override { return internal->isCombinedFormat(); }
    int isCompressedFormat() override { return internal->isCompressedFormat(); }
    int getWidth(int level) override { return internal->getWidth(level); }
    int getHeight(int level) override { return internal->getHeight(level); }
    int getDepth(int level) override { return internal->getDepth(level); }
    int getNumMipmaps() override { return internal->getNumMipmaps(); }
    int getNumLayers() override { return internal->getNumLayers(); }
    size_t getMipmapSize(int level) override { return internal->getMipmapSize(level); }
    size_t getSize() override { return internal->getSize(); }
    size_t getOffset(int level) override { return internal->getOffset(level); }
    int getPixelSize() override { return internal->getPixelSize(); }
    int getBlockSize() override { return internal->getBlockSize(); }
    int set(int channel, int value) override { return internal->set(channel, value); }
    int swap(int channel_0, int channel_1) override { return internal->swap(channel_0, channel_1); }
    // The destination position comes first, then the source position, then the size. Going through
    // source means a null handle is never dereferenced.
    int copy(Ptr<Velorin::Image> src, int x, int y, int src_x, int src_y, int width, int height) override {
        return internal->copy(*source(src), x, y, src_x, src_y, width, height);
    }
    // Selected by its three arguments: this form works on channels, the one above on rectangles.
    // The destination channel comes before the source channel.
    int copy(Ptr<Velorin::Image> src, int dest_channel, int src_channel) override {
        return internal->copy(*source(src), dest_channel, src_channel);
    }
    // Takes the same null route as copy: the engine gets a reference to an empty image and its
    // refusal comes back as the result.
    int blend(Ptr<Velorin::Image> src, int x, int y, int src_x, int src_y, int width, int height,
              float scale) override {
        return internal->blend(*source(src), x, y, src_x, src_y, width, height, scale);
    }
    int resize(int width, int height) override { return internal->resize(width, height); }
    int rotate(int turns) override { return internal->rotate(turns); }
    int blur(int radius) override { return internal->blur(radius); }
    int flipX() override { return internal->flipX(); }
    int flipY() override { return internal->flipY(); }
    int expand() override { return internal->expand(); }
    int normalize() override { return internal->normalize(); }
    int extrude(int passes) override { return internal->extrude(passes); }
    int createMipmaps(int filter, float gamma) override {
        return internal->createMipmaps(filter, gamma);
    }
    int convertToType(int type) override { return internal->convertToType(type); }
    int convertToFormat(int format) override { return internal->convertToFormat(format); }
    int decombine() override { return internal->decombine(); }
    int combine(int format) override { return internal->combine(format); }
    int decompress() override { return internal->decompress(); }
    int compress(int format) override { return internal->compress(format); }
    void set2D(int x, int y, int r, int g, int b, int a) override {
        internal->set2D(x, y, r, g, b, a);
    }
    // Only this form needs pixelToEngine; the one with r, g, b, a passes its integers on as they
    // are.
    void set2D(int x, int y, const Pixel &p) override { internal->set2D(x, y, pixelToEngine(p)); }
    // The argument types pick the overload: get2D(0.5f, 0.5f) comes here, get2D(1, 1) goes to the
    // integer form below. A mixed call such as get2D(0, 0.5f) is ambiguous and does not compile.
    Velorin::Image::Pixel get2D(float u, float v) override { return pixelFromEngine(internal->get2D(u, v)); }
    Velorin::Image::Pixel get2D(int x, int y) override { return pixelFromEngine(internal->get2D(x, y)); }
    void set3D(int x, int y, int z, int r, int g, int b, int a) override {
        internal->set3D(x, y, z, r, g, b, a);
    }
    void set3D(int x, int y, int z, const Pixel &p) override {
        internal->set3D(x, y, z, pixelToEngine(p));
    }
    Velorin::Image::Pixel get3D(float u, float v, float w) override { return pixelFromEngine(internal->get3D(u, v, w)); }
    Velorin::Image::Pixel get3D(int x, int y, int z) override { return pixelFromEngine(internal->get3D(x, y, z)); }
    void setCube(int x, int y, int face, int r, int g, int b, int a) override {
        internal->setCube(x, y, face, r, g, b, a);
    }
    void setCube(int x, int y, int face, const Pixel &p) override {
        internal->setCube(x, y, face, pixelToEngine(p));
    }
    // The two vec3 types are unrelated, so the direction is rebuilt from its components. Its
    // length is passed on as given.
    Velorin::Image::Pixel getCube(const Velorin::vec3 &direction) override {
        return pixelFromEngine(internal->getCube(::vec3(direction.x, direction.y, direction.z)));
    }
    // The face is the last argument in both readers, as in the setCube slots, so (u, v) or (x, y)
    // always come first.
    Velorin::Image::Pixel getCube(float u, float v, int face) override {
        return pixelFromEngine(internal->getCube(u, v, face));
    }
    Velorin::Image::Pixel getCube(int x, int y, int face) override {
        return pixelFromEngine(internal->getCube(x, y, face));
    }
    void set2DArray(int x, int y, int layer, int r, int g, int b, int a) override {
        internal->set2DArray(x, y, layer, r, g, b, a);
    }
    void set2DArray(int x, int y, int layer, const Pixel &p) override {
        internal->set2DArray(x, y, layer, pixelToEngine(p));
    }
    Velorin::Image::Pixel get2DArray(float u, float v, int layer) override {
        return pixelFromEngine(internal->get2DArray(u, v, layer));
    }
    Velorin::Image::Pixel get2DArray(int x, int y, int layer) override {
        return pixelFromEngine(internal->get2DArray(x, y, layer));
    }
    // The pointer is the engine's own, not a copy: writing through it changes the image directly.
    unsigned char *getPixels(int level) override { return internal->getPixels(level); }
    // A const handle does not make its engine image const, since internal is a pointer to a
    // non-const image. The protection here comes from the return type alone.
    const unsigned char *getPixels(int level) const override { return internal->getPixels(level); }
    // The layer comes first here, while the one-argument form takes a level: getPixels(2) asks for
    // level 2, getPixels(2, 0) for level 0 of layer 2.
    unsigned char *getPixels(int layer, int level) override {
        return internal->getPixels(layer, level);
    }
    const unsigned char *getPixels(int layer, int level) const override {
        return internal->getPixels(layer, level);
    }

private:
    // The engine image behind another image's handle; an empty one stands in for a null
    // handle, so that the engine refuses it with its own message.
    static const ::Image *source(const Ptr<Velorin::Image> &image) {
        // Built once, on the first call, and then shared by all handles; it is const so that no
        // operation can fill it and spoil it as the empty source.
        static const ::Image empty;
        const ::Image *found = get(image.get());
        // Either way the pointer is only lent for the call and must not be deleted.
        return found ? found : &empty;
    }
};

} // namespace Velorin
