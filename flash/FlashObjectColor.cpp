/*
 * Gives scripts four natives that write and read the colour transform of a target clip's instance.
 * The natives look up the instance through getTarget on each call and work directly on its cxform,
 * so the colour object keeps no colour of its own. One table of names and fields drives both
 * setTransform and getTransform.
 */
#include "flash/FlashObjectColor.h"

#include "flash/FlashFunction.h"
#include "flash/FlashInstance.h"
#include "flash/FlashVariable.h"

namespace {

// The cast is unchecked, so self has to be a FlashObjectColor; that holds while these natives are
// installed on colour objects alone.
FlashInstance *flashColorTarget(const FlashRef<FlashObject> &self) {
    return static_cast<FlashObjectColor *>(self.get())->getTarget();
}

void flash_color_set_rgb(const FlashRef<FlashObject> &self, const FlashVariable &value) {
    FlashInstance *instance = flashColorTarget(self);
    if (instance == nullptr)
        return;
    int rgb = value.getIntSafe();
    FlashCXForm &c = instance->cxform;
    // Zero multipliers wipe out the clip's own colours and leave the offsets to paint: 0xFF8000
    // gives offsets 255, 128 and 0.
    c.mult_r = c.mult_g = c.mult_b = c.mult_a = 0;
    c.add_r = (rgb >> 16) & 255;
    c.add_g = (rgb >> 8) & 255;
    c.add_b = rgb & 255;
    c.add_a = 255;
}

FlashVariable flash_color_get_rgb(const FlashRef<FlashObject> &self) {
    FlashInstance *instance = flashColorTarget(self);
    if (instance == nullptr)
        return FlashVariable();
    // Just the offsets are read, so a clip tinted by multipliers alone, with zero offsets, gives
    // 0.
    const FlashCXForm &c = instance->cxform;
    return FlashVariable(int((unsigned(c.add_r) << 16) | (unsigned(c.add_g) << 8) |
                             unsigned(c.add_b)));
}

struct FlashColorTerm {
    const char *name;
    // A pointer to member lets one loop reach all eight fields; multiplier marks those that need
    // the percentage conversion.
    int FlashCXForm::*term;
    int multiplier;
};

constexpr FlashColorTerm FLASH_COLOR_TERMS[] = {
    {"ra", &FlashCXForm::mult_r, 1}, {"ga", &FlashCXForm::mult_g, 1},
    {"ba", &FlashCXForm::mult_b, 1}, {"aa", &FlashCXForm::mult_a, 1},
    {"rb", &FlashCXForm::add_r, 0},  {"gb", &FlashCXForm::add_g, 0},
    {"bb", &FlashCXForm::add_b, 0},  {"ab", &FlashCXForm::add_a, 0},
};

void flash_color_set_transform(const FlashRef<FlashObject> &self, const FlashVariable &value) {
    FlashInstance *instance = flashColorTarget(self);
    if (instance == nullptr || !value.isObject() || !value.getObject())
        return;
    FlashRef<FlashObject> object = value.getObject();
    for (const FlashColorTerm &term : FLASH_COLOR_TERMS) {
        FlashVariable member;
        // A name the object lacks leaves its field as it was, so a script can change a single
        // term.
        if (!object->isMember(term.name) || !object->getMember(term.name, member))
            continue;
        // The product is formed in 64 bits because v * 256 can overflow an int. 50 becomes 128,
        // and 33 becomes 84.
        long long v = member.getIntSafe();
        // Percentages to 1/256 units, truncating toward zero, kept within an int.
        instance->cxform.*term.term = int(term.multiplier ? v * 256 / 100 : v);
    }
}

FlashVariable flash_color_get_transform(const FlashRef<FlashObject> &self, FlashContext *) {
    FlashInstance *instance = flashColorTarget(self);
    if (instance == nullptr)
        return FlashVariable();
    FlashRef<FlashObject> object(new FlashObject(self->getMovie()));
    for (const FlashColorTerm &term : FLASH_COLOR_TERMS) {
        // Both conversions truncate, so a percentage can come back smaller: 33 was stored as 84,
        // and 8400 / 256 reads as 32.
        long long v = instance->cxform.*term.term;
        object->setMember(term.name, FlashVariable(int(term.multiplier ? v * 100 / 256 : v)));
    }
    return FlashVariable(object);
}

void buildColorNatives(FlashNatives &table) {
    table.add("setRGB", makeFlashFunction<12>(&flash_color_set_rgb));
    table.add("getRGB", makeFlashFunction<50>(&flash_color_get_rgb));
    table.add("setTransform", makeFlashFunction<12>(&flash_color_set_transform));
    table.add("getTransform", makeFlashFunction<70>(&flash_color_get_transform));
}

FlashSharedNatives color_natives(&buildColorNatives);

} // namespace

FlashObjectColor::FlashObjectColor(Flash *movie, const Vector<FlashVariable> &arguments)
    : FlashObject(TYPE_COLOR, movie) {
    setNatives(color_natives.acquire());
    if (arguments.size() == 1)
        target = arguments[0].getObjectSafe(movie);
}

FlashObjectColor::~FlashObjectColor() {
    // The object lets go of the shared table before it gives back its share, so it holds no
    // pointer to a table that release may drop.
    setNatives(nullptr);
    color_natives.release();
}

void FlashObjectColor::clear() {
    // The local takes over the reference and drops it on return, after the base class has cleared
    // its members.
    FlashRef<FlashObject> released = std::move(target);
    FlashObject::clear();
}

FlashInstance *FlashObjectColor::getTarget() const {
    return target ? target->getInstance() : nullptr;
}
