// The overrides of a material in a surface's "material" element and in a saved state.
//
// The saved record: a blend byte (0: no blend of its own); when the order or an option is
// overridden, a byte 1, then the downsize, order, offset, light mask and viewport mask items
// (a byte 1 and the value when overridden, else a byte 0; only the order is held so far), then
// a byte 1, the option number and its value for each overridden option; a closing byte 0 (alone
// when nothing is overridden); each own state as a byte 1, the type byte, the name and the
// value as int32, closed by a byte 0; the texture and parameter lists, each closed by a byte 0.

#include "render/core/Material.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "render/resources/StateStream.h"

namespace {

// The overrides this record holds so far: the order and the options.
constexpr unsigned int MATERIAL_FILE_OVERRIDES =
    (1u << Material::OVERRIDE_ORDER) |
    (((1u << Material::NUM_OPTIONS) - 1) & ~((1u << Material::FIRST_OPTION) - 1));

// States are all saved as switches: an int32 value.
constexpr int MATERIAL_STATE_SWITCH = 1;

} // namespace

int Material::loadWorld(const Xml *xml) {
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        const String &kind = child->getName();
        if (kind == "options") {
            if (child->isArg("order"))
                setOrder(child->getIntArg("order"));
            for (int option = FIRST_OPTION; option < NUM_OPTIONS; option++) {
                const char *keyword = getOptionName(option);
                if (child->isArg(keyword))
                    setOption(option, child->getBoolArg(keyword));
            }
        } else if (kind == "state") {
            if (!child->isArg("name")) {
                Log::error("Material::loadWorld(): can't find state name in \"%s\" material\n",
                           getName() ? getName() : "");
                continue;
            }
            const char *state = child->getArg("name").get();
            int num = findState(state);
            if (num == -1) {
                Log::error("Material::loadWorld(): can't find \"%s\" state in \"%s\" material\n",
                           state, getName() ? getName() : "");
                continue;
            }
            setState(num, child->getIntData());
        } else {
            Log::error("Material::loadWorld(): unknown node \"%s\" in \"%s\" material\n",
                       kind.get(), getName() ? getName() : "");
        }
    }
    return 1;
}

int Material::saveWorld(Xml *xml) const {
    if ((overrides & MATERIAL_FILE_OVERRIDES) != 0) {
        Xml *child = xml->addChild("options");
        if (is_overridden(OVERRIDE_ORDER))
            child->setIntArg("order", order);
        for (int option = FIRST_OPTION; option < NUM_OPTIONS; option++) {
            if (is_overridden(option))
                child->setBoolArg(getOptionName(option),
                                  (options >> option) & 1);
        }
    }
    for (const State &state : states) {
        if (state.flags & STATE_OVERRIDDEN) {
            Xml *child = xml->addChild("state");
            child->setArg("name", state.name.get());
            child->setIntData(state.value);
        }
    }
    return 1;
}

int Material::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.byte(0);
    if ((overrides & MATERIAL_FILE_OVERRIDES) != 0) {
        out.byte(1);
        out.byte(0);
        out.byte(is_overridden(OVERRIDE_ORDER));
        if (is_overridden(OVERRIDE_ORDER))
            out.byte(order);
        for (int i = 0; i < 3; i++)
            out.byte(0);
        for (int option = FIRST_OPTION; option < NUM_OPTIONS; option++) {
            if (is_overridden(option)) {
                out.byte(1);
                out.byte(option);
                out.byte((options >> option) & 1);
            }
        }
    }
    out.byte(0);
    for (const State &state : states) {
        if (state.flags & STATE_OVERRIDDEN) {
            out.byte(1);
            out.byte(MATERIAL_STATE_SWITCH);
            out.text(state.name.get());
            out.i32(state.value);
        }
    }
    out.byte(0);
    out.byte(0);
    out.byte(0);
    return out.ok ? 1 : 0;
}

int Material::restoreState(Stream &stream) {
    StateReader in(stream);
    unsigned char blend = 1, end_textures = 1, end_parameters = 1;
    in.byte(blend);
    if (!in.ok || blend != 0) {
        Log::error("Material::restoreState(): can't restore material blend\n");
        return 0;
    }
    if (!restore_options(stream) || !restore_states(stream))
        return 0;
    in.byte(end_textures);
    in.byte(end_parameters);
    if (!in.ok || end_textures != 0 || end_parameters != 0) {
        Log::error("Material::restoreState(): can't restore material\n");
        return 0;
    }
    return 1;
}

// Items the material cannot hold yet (blend, downsize, offset, masks, textures, parameters) are
// refused rather than skipped, since their size is not known here.
int Material::restore_options(Stream &stream) {
    StateReader in(stream);
    unsigned char block = 0;
    in.byte(block);
    if (in.ok && block == 1) {
        unsigned char items[5] = {};
        signed char saved_order = 0;
        for (int i = 0; i < 5 && in.ok; i++) {
            in.byte(items[i]);
            if (i == 1 && items[i] == 1)
                in.byte(reinterpret_cast<unsigned char &>(saved_order));
        }
        if (items[0] != 0 || items[2] != 0 || items[3] != 0 || items[4] != 0)
            in.ok = false;
        if (in.ok && items[1] == 1)
            setOrder(saved_order);
        unsigned char more = 0;
        for (in.byte(more); in.ok && more == 1; in.byte(more)) {
            unsigned char option = 0, value = 0;
            in.byte(option);
            in.byte(value);
            in.ok = in.ok && option >= FIRST_OPTION && option < NUM_OPTIONS;
            if (in.ok)
                setOption(option, value);
        }
        block = more;
    }
    if (!in.ok || block != 0) {
        Log::error("Material::restoreState(): can't restore material options\n");
        return 0;
    }
    return 1;
}

int Material::restore_states(Stream &stream) {
    StateReader in(stream);
    unsigned char more = 0;
    for (in.byte(more); in.ok && more == 1; in.byte(more)) {
        unsigned char type = 0;
        String state;
        int value = 0;
        in.byte(type);
        in.text(state);
        in.i32(value);
        if (!in.ok || type != MATERIAL_STATE_SWITCH)
            break;
        int num = findState(state.get());
        if (num == -1) {
            Log::error("Material::restoreState(): can't find material state\n");
            return 0;
        }
        setState(num, value);
    }
    if (!in.ok || more != 0) {
        Log::error("Material::restoreState(): can't restore material states\n");
        return 0;
    }
    return 1;
}
