/* WidgetEditLine: one line of text that the user edits.
 *
 * The text is kept as code points; the cursor and the selection are positions between them,
 * from 0 to the text's length. The selection runs from its position to the cursor; -1 is none.
 * While the line has the focus it takes the typed characters: a printable one replaces the
 * selection (when there is one) and is inserted at the cursor; BACKSPACE and DELETE remove the
 * selection or the character before or after the cursor; LEFT, RIGHT, HOME and END move the
 * cursor and drop the selection. getKeyActivity claims exactly those keys while focused. A
 * container stretches the line to the room it offers.
 *
 * Rules of use:
 * - setText places the cursor at the end and drops the selection.
 * - getText returns UTF-8 that stays valid until the next change.
 * - Main thread only.
 */

#pragma once

#include "gui/Widget.h"

#include <vector>

class WidgetEditLine : public Widget {
public:
    explicit WidgetEditLine(Gui *gui, const char *str = nullptr);

    void setText(const char *str);
    const char *getText() const { return utf8.get(); }
    void setCursor(int position);
    int getCursor() const { return cursor; }
    void setSelection(int position);
    int getSelection() const { return selection; }
    // 0 draws no background behind the text.
    void setBackground(int value) { background = value; }

    void keyPress(unsigned int key) override;
    int getKeyActivity(unsigned int key) const override;
    void arrange() override;
    void expand(int width, int height) override;
    using Widget::render;
    void render() override;

private:
    static int isPrintable(unsigned int key);
    static int isEditing(unsigned int key);
    // Edits the text with the key: 0 when the key edits nothing.
    int edit(unsigned int key);
    // Removes the selected characters; 0 when nothing was selected.
    int removeSelection();
    void changed();
    // The offset in pixels of a position.
    int offset(int position) const;

    std::vector<unsigned int> text;
    String utf8;
    int cursor = 0;
    int selection = -1;
    int background = 1;
};
