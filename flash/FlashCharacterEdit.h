/* FlashCharacterEdit: the character of a box of dynamic text (DefineEditText), type 2. It
 * shows, in its font character, the text of an ActionScript variable of its parent clip when
 * the tag names one, else the text of its instance's object (FlashObjectEdit), which starts as
 * the tag's initial text. HTML texts go through the movie's rich-text layout and draw only
 * with a device font; other texts draw with the device font when the movie has it, else with
 * the font's outlines. The character takes no keyboard input.
 *
 * An edit text is never hit; its bounds are the tag's box under the instance's matrix.
 */

#pragma once

#include "corelib/String.h"
#include "flash/FlashCharacter.h"

class FlashCharacterFont;

class FlashCharacterEdit : public FlashCharacter {
public:
    FlashCharacterEdit(Flash *movie, int id) : FlashCharacter(TYPE_EDIT, movie, id) {}
    // Reads the id.
    FlashCharacterEdit(Flash *movie, FlashParser &parser)
        : FlashCharacter(TYPE_EDIT, movie, parser) {}

    int parseEditText(FlashParser &parser);

    void render(Vector<int> &path, FlashInstance *instance) override;
    void getBounds(FlashRect &bounds, FlashInstance *instance) override;

    const String &getInitialText() const { return initial_text; }
    void setInitialText(const char *text) { initial_text = text; }
    const String &getVariableName() const { return variable_name; }
    int getFontID() const { return font_id; }
    int getHeight() const { return height; }
    int isHtml() const { return html; }
    const FlashColor &getTextColor() const { return color; }
    const FlashEditLayout &getLayout() const { return layout; }

    // The text's size in pixels as the instance shows it; width and height are left as they
    // are when the text cannot be measured.
    void getTextSize(FlashInstance *instance, const char *text, int &width, int &height_out);

private:
    FlashCharacterFont *get_font();

    FlashRect bounds;
    int font_id = 0;
    int html = 0;
    FlashColor color = FlashColor(255, 255, 255, 255);
    int height = 0;
    FlashEditLayout layout;
    String variable_name;
    String initial_text;
};
