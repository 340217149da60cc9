/* FlashObjectColor: the Color object (type 7) that scripts make with `new Color(clip)` to
 * change the colour transform of a clip's instance: "setRGB" paints it one opaque colour,
 * "setTransform" sets percentages ("ra".."aa") and offsets ("rb".."ab"), "getRGB" and
 * "getTransform" read them back.
 *
 * The object holds a counted reference to the target clip's object and reaches the instance
 * through it, so a removed clip is never touched: without a target (or once the clip lost its
 * instance) the methods do nothing and read undefined.
 *
 * Rules of use: all colour objects share one table of natives.
 */

#pragma once

#include "corelib/Vector.h"
#include "flash/FlashObject.h"

class FlashInstance;
class FlashVariable;

class FlashObjectColor : public FlashObject {
public:
    // The target is the instance of the one argument's object, when there is exactly one.
    FlashObjectColor(Flash *movie, const Vector<FlashVariable> &arguments);
    ~FlashObjectColor() override;

    void clear() override;

    // The target clip's instance, or null.
    FlashInstance *getTarget() const;

private:
    FlashRef<FlashObject> target;
};
