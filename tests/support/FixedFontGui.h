/* A GUI for widget tests without a graphics device: its fonts give every character half the
 * font size as its advance and one font size as its height, and keep every text they draw;
 * textures are none and the back end's state calls do nothing.
 */

#pragma once

#include "corelib/String.h"
#include "gui/Font.h"
#include "gui/Gui.h"

#include <string>
#include <vector>

// Text that the font drew: where, and what.
struct FixedFontText {
    int x, y;
    std::string text;
};

class FixedFont : public Font {
public:
    explicit FixedFont(std::vector<FixedFontText> &drawn) : drawn(drawn) {}
    int isLoaded() const override { return 1; }
    void clear() override {}
    void begin(int, int) override {}
    void end() override {}
    void setColor(float, float, float, float) override {}
    void setColor(const vec4 &) override {}
    void setOutline(int) override {}
    void setHSpacing(int) override {}
    void setVSpacing(int) override {}
    int getHeight(int size) override { return size; }
    int getWidth(int size, unsigned int) override { return size / 2; }
    int getSize(int size, const unsigned int *str, int &width, int &height) override {
        int count = 0;
        while (str[count])
            count++;
        width = count * size / 2;
        height = size;
        return 1;
    }
    int getSize(int size, const char *str, int &width, int &height) override {
        width = String::utf8strlen(str) * size / 2;
        height = size;
        return 1;
    }
    void render(int x, int y, int, const unsigned int *str) override {
        std::vector<unsigned int> codes;
        for (; *str; str++)
            codes.push_back(*str);
        codes.push_back(0);
        drawn.push_back({x, y, String::unicodeToUtf8(codes.data()).get()});
    }
    void render(int x, int y, int, const char *str) override { drawn.push_back({x, y, str}); }
    void render(int, const unsigned int *) override {}
    void render(int, const char *) override {}
    void renderf(int, int, int, const char *, ...) override {}
    void renderf(int, const char *, ...) override {}
    void vrenderf(int, int, int, const char *, va_list) override {}
    void vrenderf(int, const char *, va_list) override {}

private:
    std::vector<FixedFontText> &drawn;
};

class FixedFontGui : public Gui {
public:
    FixedFontGui() { init(); }
    std::vector<FixedFontText> drawn;

protected:
    Font *create_font(const char *) override { return new FixedFont(drawn); }
    TextureImage *create_texture(const Image &, int) override { return nullptr; }
    void bind_texture(Texture *) override {}
    void setBufferMask(int) override {}
    void setBlendFunc(int, int) override {}
    void beginStencil() override {}
    void endStencil() override {}
    void enableStencil() override {}
    void disableStencil() override {}
    void incrementStencil() override {}
    void decrementStencil() override {}
    void testStencil() override {}
};
