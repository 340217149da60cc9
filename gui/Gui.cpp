#include "gui/Gui.h"

#include "gui/Font.h"

// The default text colour, #ddddff.
Gui::Gui() : default_color(221.0f / 255.0f, 221.0f / 255.0f, 1.0f, 1.0f) {}

Gui::~Gui() {
    delete font;
}

int Gui::init() {
    delete font;
    font = create_font((path + "font.ttf").get());
    return 1;
}

void Gui::setSize(int new_width, int new_height) {
    width = new_width > 0 ? new_width : 0;
    height = new_height > 0 ? new_height : 0;
}

void Gui::update(float) {}

void Gui::beginFrame(int new_width, int new_height) {
    setSize(new_width, new_height);
}

void Gui::render() {}

void Gui::setMouse(int, int, int, int) {}

void Gui::keyPressUnicode(unsigned int) {}

void Gui::destroy(int) {
    if (font)
        font->clear();
}
