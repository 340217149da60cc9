/* Test doubles of the GUI for the engine's screens (splash and profiler): a GUI whose fonts
 * record every text they draw and whose textures are counted, so that a test sees what a
 * widget drew and what it still holds.
 *
 * Rules of use: fonts measure a text as half the size per byte wide and the size high; the
 * GUI's default font and every widget font made on it write into the GUI's one record.
 */

#pragma once

#include "gui/Font.h"
#include "gui/Gui.h"
#include "image/Image.h"
#include "math/Vec4.h"
#include "render/resources/TextureImage.h"
#include "tests/render/core/FakeTexture.h"

#include <cstring>
#include <string>
#include <vector>

struct ScreenText {
    int x, y, size;
    std::string text;
    vec4 color;
    // The target size given to the font.
    int width, height;
};

class ScreenFont : public Font {
public:
    explicit ScreenFont(std::vector<ScreenText> &texts) : texts(texts) {}

    int isLoaded() const override { return 1; }
    void clear() override {}
    void begin(int w, int h) override {
        width = w;
        height = h;
    }
    void end() override {}
    void setColor(float r, float g, float b, float a) override { color = vec4(r, g, b, a); }
    void setColor(const vec4 &value) override { color = value; }
    void setOutline(int) override {}
    void setHSpacing(int) override {}
    void setVSpacing(int) override {}
    int getHeight(int size) override { return size; }
    int getWidth(int size, unsigned int) override { return size / 2; }
    int getSize(int size, const unsigned int *, int &w, int &h) override {
        w = h = size;
        return 1;
    }
    int getSize(int size, const char *str, int &w, int &h) override {
        w = int(strlen(str)) * size / 2;
        h = size;
        return 1;
    }
    void render(int x, int y, int size, const char *str) override {
        texts.push_back({x, y, size, str, color, width, height});
    }
    void render(int, int, int, const unsigned int *) override {}
    void render(int, const unsigned int *) override {}
    void render(int, const char *) override {}
    void renderf(int, int, int, const char *, ...) override {}
    void renderf(int, const char *, ...) override {}
    void vrenderf(int, int, int, const char *, va_list) override {}
    void vrenderf(int, const char *, va_list) override {}

private:
    std::vector<ScreenText> &texts;
    vec4 color;
    int width = 0;
    int height = 0;
};

class ScreenTexture : public TextureImage {
public:
    explicit ScreenTexture(int &live) : live(live) { live++; }
    ~ScreenTexture() override { live--; }

protected:
    Texture *create_texture() override { return new FakeTexture(); }

private:
    int &live;
};

class ScreenGui : public Gui {
public:
    ScreenGui() { init(); }

    std::vector<ScreenText> texts;
    // Textures made and not yet deleted, and how many were made from an image.
    int live_textures = 0;
    int made_textures = 0;
    std::vector<std::pair<int, int>> blending;

protected:
    Font *create_font(const char *) override { return new ScreenFont(texts); }
    TextureImage *create_texture(const Image &image, int) override {
        made_textures++;
        auto *texture = new ScreenTexture(live_textures);
        texture->setImage(image, 0);
        return texture;
    }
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
