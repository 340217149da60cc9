/*
 * Keeps an edit field's text as one string and interprets it on access. Reads and writes of "text"
 * parse that string again each time, so no parsed document has to be kept in step with it, and
 * "htmlText" bypasses the parsing.
 */
#include "flash/FlashObjectEdit.h"

#include "corelib/Xml.h"
#include "flash/Flash.h"
#include "flash/FlashCharacterEdit.h"
#include "flash/FlashInstance.h"
#include "flash/FlashVariable.h"

#include <cstring>

namespace {

// The element whose data an HTML text shows: the first child from the root down.
Xml *flashInnermost(Xml &document) {
    Xml *node = &document;
    while (node->getNumChilds() > 0)
        node = node->getChild(0);
    return node;
}

// Whether the text counts as HTML and parses into the document.
bool flashParseHtml(const String &text, Xml &document) {
    // The empty test comes first so that text[0] exists. Parsing fills the document, which callers
    // use only when this returns true.
    return !text.empty() && text[0] == '<' && document.parse(text.get());
}

} // namespace

FlashObjectEdit::FlashObjectEdit(Flash *movie, FlashInstance *instance)
    : FlashObject(TYPE_EDIT, movie) {
    // The instance is attached first because the character is looked up through this object. A
    // character of another type leaves the text empty.
    attachInstance(instance);
    FlashCharacter *character = FlashObject::getCharacter();
    if (character && character->getType() == FlashCharacter::TYPE_EDIT)
        text = static_cast<FlashCharacterEdit *>(character)->getInitialText();
}

int FlashObjectEdit::setMember(const char *name, const FlashVariable &value) {
    if (strcmp(name, "htmlText") == 0) {
        text = value.getStringSafe();
        return 1;
    }
    if (strcmp(name, "text") != 0)
        return FlashObject::setMember(name, value);
    StringStack<256> value_text = value.getStringSafe();
    Xml document;
    // The stored text decides, not the new value: over plain text, a value that begins with '<' is
    // stored as it is.
    if (!flashParseHtml(text, document)) {
        text = value_text;
        return 1;
    }
    Xml *innermost = flashInnermost(document);
    // The markup lives on in the parsed document while the string is rebuilt from it.
    text.clear();
    StringArray lines = String::split(value_text.get(), "\n");
    for (int i = 0; i < lines.size(); i++) {
        // innermost points into document, so the line set here appears in the subtree printed
        // next. The value "a\nb" appends the whole document twice, first with "a" and then with
        // "b".
        innermost->setData(lines[i]);
        text += document.getSubTree();
    }
    return 1;
}

int FlashObjectEdit::getMember(const char *name, FlashVariable &result) {
    if (strcmp(name, "text") == 0) {
        Xml document;
        result = flashParseHtml(text, document) ? FlashVariable(flashInnermost(document)->getData())
                                                : FlashVariable(text);
        return 1;
    }
    if (strcmp(name, "htmlText") == 0) {
        result = FlashVariable(text);
        return 1;
    }
    if (strcmp(name, "textWidth") == 0 || strcmp(name, "textHeight") == 0) {
        int width = 0, height = 0;
        FlashCharacter *character = FlashObject::getCharacter();
        // Without an instance or an edit character both sizes stay 0, and the member still counts
        // as found.
        if (getInstance() && character && character->getType() == FlashCharacter::TYPE_EDIT)
            static_cast<FlashCharacterEdit *>(character)->getTextSize(getInstance(), text.get(),
                                                                     width, height);
        // The fifth letter tells the two names apart: 'W' in textWidth, 'H' in textHeight.
        result = FlashVariable(name[4] == 'W' ? width : height);
        return 1;
    }
    return FlashObject::getMember(name, result);
}
