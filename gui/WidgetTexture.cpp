/*
 * Holds at most one GUI texture together with the name or resource it was loaded from. Each setter
 * gives the old texture back before it asks the Gui for the new one, and the destructor ends with
 * the same step. The source is recorded even without a Gui, while the texture then stays null, so
 * the getters answer with a null pointer, 0 or a shared empty image.
 */
#include "gui/WidgetTexture.h"

#include "gui/Gui.h"
#include "image/Image.h"
#include "render/resources/Texture.h"
#include "render/resources/TextureImage.h"

namespace {

// The texture flags of clamping, which repeat clears.
constexpr int TEXTURE_CLAMP = Texture::CLAMP_X | Texture::CLAMP_Y | Texture::CLAMP_Z;

} // namespace

WidgetTexture::~WidgetTexture() {
    release();
}

void WidgetTexture::release() {
    Gui::releaseTexture(texture);
    // Nulling the pointer keeps a later release, at the latest the destructor's, from giving the
    // same texture back twice.
    texture = nullptr;
}

void WidgetTexture::setImage(Gui *gui, const Image &image, int dynamic) {
    clear();
    if (gui)
        texture = gui->createTexture(image, dynamic);
}

const Image &WidgetTexture::getImage() const {
    return getImage(texture);
}

const Image &WidgetTexture::getImage(const TextureImage *texture) {
    static const Image empty;
    const Image *image = texture ? texture->getImage() : nullptr;
    return image ? *image : empty;
}

void WidgetTexture::setName(Gui *gui, const char *value) {
    release();
    name = value ? value : "";
    resource = nullptr;
    if (gui && value)
        texture = gui->loadTexture(value);
}

void WidgetTexture::setResource(Gui *gui, const char **value) {
    clear();
    resource = value;
    if (gui && value)
        texture = gui->loadTexture(value);
}

void WidgetTexture::updateImage(Gui *gui, const Image &image) {
    if (texture == nullptr) {
        setImage(gui, image);
        return;
    }
    texture->updateImage(image);
    name.clear();
    resource = nullptr;
}

void WidgetTexture::clear() {
    release();
    name.clear();
    resource = nullptr;
}

Texture *WidgetTexture::getTexture() const {
    return texture ? texture->getTexture() : nullptr;
}

int WidgetTexture::getWidth() const {
    return texture ? texture->getWidth() : 0;
}

int WidgetTexture::getHeight() const {
    return texture ? texture->getHeight() : 0;
}

int WidgetTexture::getCell(int index, float &t0, float &t1) const {
    const int width = getWidth();
    // The width test guards the division. A strip 16 wide and 64 high has 4 cells, so index 1
    // gives t0 = 0.25 and t1 = 0.5.
    const int cells = width > 0 ? getHeight() / width : 0;
    if (index < 0 || cells == 0)
        return 0;
    t0 = float(index) / float(cells);
    t1 = float(index + 1) / float(cells);
    return 1;
}

void WidgetTexture::setWrap(Texture *texture, int repeat) {
    const int flags = texture->getFlags();
    const int clamped = flags & TEXTURE_CLAMP;
    // For repeat a single clamp flag left is enough to write; for clamp a single one missing is.
    if (repeat ? clamped != 0 : clamped != TEXTURE_CLAMP)
        texture->setFlags(repeat ? flags & ~TEXTURE_CLAMP : flags | TEXTURE_CLAMP);
}
