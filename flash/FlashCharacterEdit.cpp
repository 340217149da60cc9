/*
 * Reads an edit-text tag and draws or measures its text through the font character that font_id
 * names. The font is looked up in the movie at each use, and without one neither drawing nor
 * measuring takes place. render() settles the text first, then hands it to the font with the box
 * from getBounds(), while the matrix and colour it pushed are still in force.
 */
#include "flash/FlashCharacterEdit.h"

#include "flash/FlashCharacterFont.h"
#include "flash/FlashContext.h"
#include "flash/FlashInstance.h"
#include "flash/FlashObjectEdit.h"
#include "flash/FlashVariable.h"
#include "math/Transform.h"

// The two flag bytes say which optional fields follow, and these come in a fixed order, so the
// reads can't be rearranged. A field that isn't kept is still read, to reach the next one.
int FlashCharacterEdit::parseEditText(FlashParser &parser) {
    bounds = FlashRect(parser);
    int flags1 = parser.readU8();
    int flags2 = parser.readU8();
    if (flags1 & 0x01)
        font_id = parser.readU16();
    if (flags2 & 0x80) {
        String font_class;
        parser.readString(font_class);
    }
    if (flags1 & 0x01)
        height = parser.readU16();
    if (flags1 & 0x04)
        color = parser.readRGBA();
    if (flags1 & 0x02)
        parser.readU16();
    html = (flags2 & 0x02) != 0;
    if (flags2 & 0x20)
        layout = FlashEditLayout(parser);
    parser.readString(variable_name);
    if (flags1 & 0x80)
        parser.readString(initial_text);
    return !parser.isFailed();
}

FlashCharacterFont *FlashCharacterEdit::get_font() {
    FlashCharacter *character = getMovie()->getCharacter(font_id);
    if (character == nullptr || character->getType() != TYPE_FONT)
        return nullptr;
    return static_cast<FlashCharacterFont *>(character);
}

void FlashCharacterEdit::render(Vector<int> &path, FlashInstance *instance) {
    FlashCharacterFont *font = get_font();
    if (font == nullptr)
        return;
    Flash *movie = getMovie();
    path.append(instance->getID());
    pushMatrix();
    // Maps font units to twips: a height of 240 over an em square of 1,024 gives 0.234375.
    float size = static_cast<float>(height) / static_cast<float>(font->getEmSquare());
    mat4 m;
    // The scale is the right-hand factor, so it shrinks the glyphs but not the instance's
    // translation.
    mul(m, instance->matrix.getMat4(), scale(size, size, 1.0f));
    mulMatrix(m);
    pushColor();
    mulColor(instance->cxform);

    // Remains the text shown when the named variable can't be read, or when the instance has no
    // object of type TYPE_EDIT.
    StringStack<256> text = initial_text.get();
    if (!variable_name.empty()) {
        FlashContext *context = instance->parent ? instance->parent->getContext() : nullptr;
        FlashVariable value;
        if (context && context->getVariable(variable_name.get(), value))
            text = value.getStringSafe();
    } else {
        FlashRef<FlashObject> object = movie->getObject(instance);
        if (object && object->getType() == FlashObject::TYPE_EDIT)
            text = static_cast<FlashObjectEdit *>(object.get())->getEditText();
    }
    FlashRect placed;
    getBounds(placed, instance);
    if (html)
        font->renderRichText(height, text.get(), color, placed, layout);
    else
        font->renderText(height, text.get(), color, placed, layout);

    popColor();
    popMatrix();
    path.remove(path.size() - 1, 1);
}

void FlashCharacterEdit::getBounds(FlashRect &result, FlashInstance *instance) {
    result = bounds;
    result.transform(instance->matrix.getMat4());
}

void FlashCharacterEdit::getTextSize(FlashInstance *instance, const char *text, int &width,
                                     int &height_out) {
    FlashCharacterFont *font = get_font();
    if (font == nullptr)
        return;
    FlashRect placed;
    getBounds(placed, instance);
    if (html)
        font->measureRichText(height, text, placed, layout, width, height_out);
    else
        font->measureText(height, text, placed, layout, width, height_out);
}
