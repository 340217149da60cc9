/* A GUI for widget tests without a graphics device: its fonts give every character half the
 * font size as its advance and one font size as its height, begin and end the fixed-function
 * layer's text state as the back ends' fonts do, and keep every text they draw at a
 * position, formatted or not, in one record (positions through the GUI's transform, so in GUI
 * pixels); its textures are counted while they live, its blending is recorded and the back
 * end's other state calls do nothing. Its skin is the tests' (tests/data/gui/) where the test
 * knows the source tree, else every skin image is the red placeholder.
 *
 * Fonts are shared by every Gui of the process, so the record is too: each FixedFontGui
 * empties it when it is made.
 */

#pragma once

#include "corelib/String.h"
#include "gui/Font.h"
#include "gui/Gui.h"
#include "image/Image.h"
#include "math/Vec4.h"
#include "platform/Ffp.h"
#include "render/resources/TextureImage.h"
#include "tests/render/core/FakeTexture.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Text that the font drew: where, at what size, what, in which colour, and the target size
// the font was begun with.
struct FixedFontText {
    int x, y, size;
    std::string text;
    vec4 color;
    int width, height;

    // "x,y,size:text", for tables of expected drawing.
    std::string place() const {
        return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(size) + ":" +
               text;
    }
};

class FixedFont : public Font {
public:
    explicit FixedFont(std::vector<FixedFontText> &drawn) : drawn(drawn) {}

    int clears = 0;

    int isLoaded() const override { return 1; }
    void clear() override { clears++; }
    // The text state of every back end's fonts: the fixed-function layer in mode 0.
    void begin(int w, int h) override {
        width = w;
        height = h;
        if (Ffp *ffp = Ffp::get()) {
            ffp->enable(0);
            ffp->setOrtho(w, h);
        }
    }
    void end() override {
        if (Ffp *ffp = Ffp::get())
            ffp->disable();
    }
    void setColor(float r, float g, float b, float a) override { color = vec4(r, g, b, a); }
    void setColor(const vec4 &value) override { color = value; }
    void setOutline(int) override {}
    void setHSpacing(int) override {}
    void setVSpacing(int) override {}
    int getHeight(int size) override { return size; }
    int getWidth(int size, unsigned int) override { return size / 2; }
    int getSize(int size, const unsigned int *str, int &w, int &h) override {
        int count = 0;
        while (str[count])
            count++;
        w = count * size / 2;
        h = size;
        return 1;
    }
    int getSize(int size, const char *str, int &w, int &h) override {
        w = String::utf8strlen(str) * size / 2;
        h = size;
        return 1;
    }
    void render(int x, int y, int size, const unsigned int *str) override {
        std::vector<unsigned int> codes;
        for (; *str; str++)
            codes.push_back(*str);
        codes.push_back(0);
        render(x, y, size, String::unicodeToUtf8(codes.data()).get());
    }
    void render(int x, int y, int size, const char *str) override {
        vec4 at = Gui::getTransform() * vec4(float(x), float(y), 0.0f, 1.0f);
        drawn.push_back({int(at.x), int(at.y), size, str, color, width, height});
    }
    void render(int, const unsigned int *) override {}
    void render(int, const char *) override {}
    void renderf(int x, int y, int size, const char *format, ...) override {
        va_list args;
        va_start(args, format);
        vrenderf(x, y, size, format, args);
        va_end(args);
    }
    void renderf(int, const char *, ...) override {}
    void vrenderf(int x, int y, int size, const char *format, va_list args) override {
        char text[1024];
        std::vsnprintf(text, sizeof(text), format, args);
        render(x, y, size, text);
    }
    void vrenderf(int, const char *, va_list) override {}

private:
    std::vector<FixedFontText> &drawn;
    vec4 color;
    int width = 0;
    int height = 0;
};

// The textures a GUI made from images, and those of them not yet deleted, and what happened to
// their device textures ("gui destroyed", "gui deleted"); shared with the textures, which the
// GUI may delete as its own life ends.
struct FixedFontGuiTextures {
    int made = 0;
    int live = 0;
    Events device;
};

class FixedFontGuiTexture : public TextureImage {
public:
    explicit FixedFontGuiTexture(std::shared_ptr<FixedFontGuiTextures> counts)
        : counts(std::move(counts)) {
        this->counts->live++;
    }
    // The device texture goes while the counts it reports to are still held.
    ~FixedFontGuiTexture() override {
        destroyTexture();
        counts->live--;
    }

protected:
    Texture *create_texture() override { return new FakeTexture(&counts->device, "gui"); }

private:
    std::shared_ptr<FixedFontGuiTextures> counts;
};

#ifdef VELORIN_SOURCE_DIR
constexpr const char *FIXED_FONT_GUI_SKIN = VELORIN_SOURCE_DIR "/tests/data/gui/";
#else
constexpr const char *FIXED_FONT_GUI_SKIN = "";
#endif

class FixedFontGui : public Gui {
public:
    explicit FixedFontGui(const char *skin = FIXED_FONT_GUI_SKIN) {
        drawn.clear();
        path = skin;
        init();
    }
    FixedFont *font() const { return static_cast<FixedFont *>(getFont()); }

    // Every text any font of any FixedFontGui drew.
    static inline std::vector<FixedFontText> drawn_texts;
    std::vector<FixedFontText> &drawn = drawn_texts;
    std::shared_ptr<FixedFontGuiTextures> textures = std::make_shared<FixedFontGuiTextures>();
    std::vector<std::pair<int, int>> blending;

protected:
    Font *create_font(const char *) override { return new FixedFont(drawn_texts); }
    TextureImage *create_texture(const Image &image, int) override {
        textures->made++;
        auto *texture = new FixedFontGuiTexture(textures);
        texture->setImage(image, 0);
        return texture;
    }

public:
    void bind_texture(Texture *) override {}
    void setBufferMask(int) override {}
    void setBlendFunc(int src, int dest) override { blending.emplace_back(src, dest); }
    void beginStencil() override {}
    void endStencil() override {}
    void enableStencil() override {}
    void disableStencil() override {}
    void incrementStencil() override {}
    void decrementStencil() override {}
    void testStencil() override {}
};
