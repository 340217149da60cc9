/* FlashCharacterEdit: the character of a box of dynamic text (DefineEditText), type 2. Its
 * initial text seeds the text of its instances' objects (FlashObjectEdit), and it measures a
 * text as it would lay it out in an instance.
 *
 * For now the character holds its initial text and measures nothing; the tag reader, drawing
 * and measuring come with the player's fonts.
 */

#pragma once

#include "corelib/String.h"
#include "flash/FlashCharacter.h"

class FlashCharacterEdit : public FlashCharacter {
public:
    FlashCharacterEdit(Flash *movie, int id) : FlashCharacter(TYPE_EDIT, movie, id) {}

    const String &getInitialText() const { return initial_text; }
    void setInitialText(const char *text) { initial_text = text; }

    // The text's size in pixels as the instance shows it; width and height are left as they
    // are when the text cannot be measured.
    void getTextSize(FlashInstance *, const char *, int &, int &) {}

private:
    String initial_text;
};
