/* FlashObjectString: ActionScript's String object (type 9): the text as code points, which the
 * natives index. Its text is the UTF-8 of the code points; reading "length" gives their count.
 *
 * Every string result of the natives is a new String object. "split" never makes an empty
 * piece: a separator at the start, or right after another, begins the next piece; an empty
 * separator gives one piece per code point; separators past 1023 code points are cut.
 * "substring" is "substr": its second argument is a count.
 */

#pragma once

#include "corelib/Vector.h"
#include "corelib/VectorStack.h"
#include "flash/FlashObject.h"

class FlashVariable;

class FlashObjectString : public FlashObject {
public:
    // The wrapper of a text (UTF-8).
    FlashObjectString(Flash *movie, const String &text);
    // The constructor "String": the text of the first argument, or "".
    FlashObjectString(Flash *movie, const Vector<FlashVariable> &arguments);
    // A string of code points.
    FlashObjectString(Flash *movie, const unsigned int *codes, int size);
    ~FlashObjectString() override;

    StringStack<256> getText() const override;
    int getMember(const char *name, FlashVariable &result) override;

    int getLength() const { return codes.size() - 1; }
    // The code points, 0-terminated.
    const unsigned int *getCodes() const { return codes.get(); }

private:
    void setCodes(const unsigned int *data, int size);

    VectorStack<unsigned int, 33> codes;
};
