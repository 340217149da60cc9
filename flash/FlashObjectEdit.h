/* FlashObjectEdit: the ActionScript object (type 3) of an edit-text instance, holding the text
 * that the edit text shows (copied from the character's initial text when it is made).
 *
 * A text that begins with '<' is HTML: reading "text" gives the data of its innermost element
 * (the first child from the root down), and writing "text" keeps the markup and repeats the
 * document once per line of the new value, each time with that line as the innermost data.
 * "htmlText" reads and writes the stored text as it is; "textWidth" and "textHeight" are the
 * size the edit text measures for it. A text that does not parse is plain text.
 */

#pragma once

#include "corelib/String.h"
#include "flash/FlashObject.h"

class FlashObjectEdit : public FlashObject {
public:
    FlashObjectEdit(Flash *movie, FlashInstance *instance);

    int setMember(const char *name, const FlashVariable &value) override;
    int getMember(const char *name, FlashVariable &result) override;

    // The text as stored (the edit text draws it).
    const String &getEditText() const { return text; }

private:
    String text;
};
