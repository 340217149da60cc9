// The Gui's fonts, textures and skins: caches shared by every Gui of the process.

#include "gui/Gui.h"

#include "corelib/Log.h"
#include "corelib/Resource.h"
#include "gui/FontRich.h"
#include "gui/GuiShared.h"
#include "image/Image.h"
#include "render/resources/TextureImage.h"

#include <cstring>

namespace {

// The place of a name is the id that getSkinImage takes, so the order must match constants such as
// SKIN_BORDER. loadSkin joins a name straight to the skin's path, so the path has to bring its own
// separator: "skin/" gives "skin/gui_mouse.png".
constexpr const char *GUI_SKIN_FILES[Gui::NUM_SKIN_TEXTURES] = {
    "gui_mouse.png",     "gui_background.png", "gui_selection.png", "gui_tooltip.png",
    "gui_vpaned.png",    "gui_hpaned.png",     "gui_border.png",    "gui_tabbox.png",
    "gui_window.png",    "gui_button.png",     "gui_checkbox.png",  "gui_combobox.png",
    "gui_treebox.png",   "gui_vspacer.png",    "gui_hspacer.png",   "gui_vslider.png",
    "gui_hslider.png",   "gui_vscroll.png",    "gui_hscroll.png",   "gui_spinbox.png",
    "gui_editor.png",    "gui_white.png",
};

// What an image that cannot be loaded shows: 2 x 2 opaque red.
void makePlaceholder(Image &image) {
    image.create2D(2, 2, Image::IMAGE_FORMAT_RGBA8);
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 2; x++)
            image.set2D(x, y, 255, 0, 0, 255);
    }
}

} // namespace

// An empty name names no file: like null, no font (a widget given it keeps the default).
Font *Gui::loadFont(const char *name) {
    if (name == nullptr || *name == '\0')
        return nullptr;
    // "default" stands for FONT_FILE under this Gui's own path. The second call caches the font
    // under that full path, so Guis with different paths get their own default.
    if (strcmp(name, "default") == 0)
        return loadFont((path + FONT_FILE).get());
    auto &fonts = gui_shared.fonts;
    auto cached = fonts.find(name);
    if (cached != fonts.end())
        return cached->second;
    // A failure is kept too: the name is not tried again.
    Font *made = create_font(name);
    fonts.emplace(name, made);
    return made;
}

int Gui::setFont(const char *name) {
    Font *made = loadFont(name);
    // A font that cannot be made leaves the current one in place.
    if (made == nullptr)
        return 0;
    font = made;
    return 1;
}

// A new texture enters the reference counts with one reference.
TextureImage *Gui::cache_texture(TextureImage *texture) {
    // Null is not counted, and the loaders keep it out of their caches too, so a later load tries
    // again.
    if (texture)
        gui_shared.references[texture] = 1;
    return texture;
}

TextureImage *Gui::loadTexture(const char *name) {
    if (name == nullptr)
        return nullptr;
    GuiShared &shared = gui_shared;
    auto cached = shared.textures.find(name);
    if (cached != shared.textures.end()) {
        // A hit takes one more reference, to be given back with its own releaseTexture. Two loads
        // of one name count 2: the first release leaves 1, the second deletes the texture.
        shared.references[cached->second]++;
        return cached->second;
    }
    Image image;
    // The placeholder is cached under the name like a real image, so the file is not read again
    // while that texture lives.
    if (!image.load(name))
        makePlaceholder(image);
    TextureImage *texture = cache_texture(create_texture(image, 0));
    if (texture)
        shared.textures.emplace(name, texture);
    return texture;
}

TextureImage *Gui::loadTexture(const char **resource) {
    if (resource == nullptr)
        return nullptr;
    GuiShared &shared = gui_shared;
    // The key is the address of the resource, not its contents.
    auto cached = shared.resources.find(resource);
    if (cached != shared.resources.end()) {
        shared.references[cached->second]++;
        return cached->second;
    }
    int size = 0;
    char *data = Resource::load(resource, size);
    Image image;
    if (data == nullptr || !image.load(static_cast<const void *>(data), size_t(size)))
        makePlaceholder(image);
    // The loaded bytes are this method's to free, on the placeholder path as well; delete[]
    // accepts null.
    delete[] data;
    TextureImage *texture = cache_texture(create_texture(image, 0));
    if (texture)
        shared.resources.emplace(resource, texture);
    return texture;
}

// The texture enters no name cache, so two calls with one image make two textures. It is still
// counted and goes through releaseTexture.
TextureImage *Gui::createTexture(const Image &image, int dynamic) {
    return cache_texture(create_texture(image, dynamic));
}

void Gui::releaseTexture(TextureImage *texture) {
    if (texture == nullptr)
        return;
    GuiShared &shared = gui_shared;
    auto counted = shared.references.find(texture);
    // A pointer without a count is logged and left alone, since it did not come from these caches
    // or has already gone.
    if (counted == shared.references.end()) {
        Log::error("Gui::releaseTexture(): unknown texture\n");
        return;
    }
    if (--counted->second > 0)
        return;
    shared.references.erase(counted);
    // The caches are keyed by name or resource, so the entry is found by its value. It must go
    // before the delete, or the next load would return a deleted texture.
    std::erase_if(shared.textures, [texture](const auto &entry) { return entry.second == texture; });
    std::erase_if(shared.resources,
                  [texture](const auto &entry) { return entry.second == texture; });
    delete texture;
}

Gui::Skin *Gui::loadSkin(const char *name) {
    if (name == nullptr)
        return nullptr;
    std::string skin_path = name;
    auto &skins = gui_shared.skins;
    auto cached = skins.find(skin_path);
    if (cached != skins.end())
        return cached->second;
    Skin *made = new Skin;
    made->path = skin_path.c_str();
    // The skin takes its texture references once, here; later hits on the cached skin add none.
    for (int i = 0; i < NUM_SKIN_TEXTURES; i++)
        made->textures[i] = loadTexture((skin_path + GUI_SKIN_FILES[i]).c_str());
    skins.emplace(skin_path, made);
    return made;
}

int Gui::setSkin(const char *name) {
    Skin *loaded = loadSkin(name);
    if (loaded == nullptr)
        return 0;
    skin = loaded;
    return 1;
}

// Without a skin, or with an id outside 0 to NUM_SKIN_TEXTURES - 1, the answer is null, which the
// getters below turn into null or 0.
TextureImage *Gui::getSkinImage(int id) const {
    return skin && id >= 0 && id < NUM_SKIN_TEXTURES ? skin->textures[id] : nullptr;
}

Texture *Gui::getTexture(int id) const {
    TextureImage *image = getSkinImage(id);
    return image ? image->getTexture() : nullptr;
}

int Gui::getBorderWidth() const {
    TextureImage *border = getSkinImage(SKIN_BORDER);
    // Half the image, rounded down: a border image 9 wide gives 4.
    return border ? border->getWidth() / 2 : 0;
}

int Gui::getBorderHeight() const {
    TextureImage *border = getSkinImage(SKIN_BORDER);
    return border ? border->getHeight() / 2 : 0;
}

FontRich *Gui::getFontRich() {
    return gui_shared.font_rich;
}

FontWrap *Gui::getFontWrap() {
    return gui_shared.font_wrap;
}
