/* WidgetTexture: the one image of an icon, a button, a combo box or a menu box.
 *
 * The texture comes from one source at a time: an image (a texture of its own), a file name or
 * an embedded resource (both shared through the Gui's texture cache). Setting a source gives
 * the previous texture back to the cache first and forgets the other sources; the destructor
 * gives it back too. A file that cannot be loaded shows the cache's red placeholder.
 *
 * Lists of items use the texture as a vertical strip of square cells, as wide as the texture:
 * item icon i takes the cell from i / N to (i + 1) / N down the strip, N = height / width.
 * A strip without a whole cell (no texture, zero width, shorter than wide) shows no icon.
 *
 * Rules of use: the owner passes its Gui; a widget without a Gui holds no texture. Main thread
 * only.
 */

#pragma once

#include "corelib/String.h"

class Gui;
class Image;
class Texture;
class TextureImage;

class WidgetTexture {
public:
    WidgetTexture() = default;
    ~WidgetTexture();
    WidgetTexture(const WidgetTexture &) = delete;
    WidgetTexture &operator=(const WidgetTexture &) = delete;

    // dynamic asks the back end for a texture meant for frequent updates.
    void setImage(Gui *gui, const Image &image, int dynamic = 0);
    // The image the texture holds; an empty image without a texture.
    const Image &getImage() const;
    // The image of any GUI texture, the same empty image without one.
    static const Image &getImage(const TextureImage *texture);
    void setName(Gui *gui, const char *name);
    const char *getName() const { return name.get(); }
    void setResource(Gui *gui, const char **resource);
    const char **getResource() const { return resource; }
    // Copies the image into the texture held, whatever it came from (a file's texture then
    // shows it to every holder of the file), and forgets the name and the resource; without a
    // texture makes one of its own.
    void updateImage(Gui *gui, const Image &image);
    // No texture and no source.
    void clear();

    TextureImage *get() const { return texture; }
    // The device texture to draw with, null without one.
    Texture *getTexture() const;
    // The pixel size, 0 without a texture.
    int getWidth() const;
    int getHeight() const;

    // The cell of icon index down the strip (t0 to t1); 0 when there is none to draw.
    int getCell(int index, float &t0, float &t1) const;

    // Writes the wrap mode into the texture's clamp flags when they disagree with it: repeat
    // clears them, clamp sets them on every axis.
    static void setWrap(Texture *texture, int repeat);

private:
    void release();

    String name;
    const char **resource = nullptr;
    TextureImage *texture = nullptr;
};
