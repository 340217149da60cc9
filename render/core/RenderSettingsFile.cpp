#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "render/core/Render.h"
#include "render/core/RenderHost.h"

#include <cmath>

/******************************************************************************\
*
* The render element
*
\******************************************************************************/

namespace {

// The first child of that name, quietly null when there is none.
const Xml *settings_find_child(const Xml *xml, const char *name) {
    for (int i = 0; i < xml->getNumChilds(); i++) {
        if (xml->getChild(i)->getName() == name)
            return xml->getChild(i);
    }
    return nullptr;
}

int settings_finite(const float *values, int count) {
    for (int i = 0; i < count; i++) {
        if (!std::isfinite(values[i]))
            return 0;
    }
    return 1;
}

int settings_near(const float *values, const float *defaults, int count) {
    for (int i = 0; i < count; i++) {
        if (!(std::fabs(values[i] - defaults[i]) < 1e-6f))
            return 0;
    }
    return 1;
}

// Whether the writer leaves the setting out: it holds its default.
int settings_is_default(const RenderSettingInfo &info, const RenderSettings &settings) {
    const float *d = info.value;
    switch (info.kind) {
    case RenderSettingInfo::FLOAT: {
        float value = settings.*info.float_field;
        return (info.flags & RenderSettingInfo::LOOSE) ? settings_near(&value, d, 1)
                                                       : value == d[0];
    }
    case RenderSettingInfo::INT:
        return settings.*info.int_field == int(d[0]);
    case RenderSettingInfo::BOOL:
        return (settings.*info.int_field != 0) == (d[0] != 0.0f);
    case RenderSettingInfo::VEC3:
        return settings_near(&(settings.*info.vec3_field).x, d, 3);
    case RenderSettingInfo::VEC4:
        return settings_near(&(settings.*info.vec4_field).x, d, 4);
    default:
        return (settings.*info.text_field).empty();
    }
}

void settings_write(const RenderSettingInfo &info, const RenderSettings &settings, Xml *xml) {
    switch (info.kind) {
    case RenderSettingInfo::FLOAT:
        xml->setFloatData(settings.*info.float_field);
        break;
    case RenderSettingInfo::INT:
        xml->setIntData(settings.*info.int_field);
        break;
    case RenderSettingInfo::BOOL:
        xml->setIntData(settings.*info.int_field != 0);
        break;
    case RenderSettingInfo::VEC3:
        xml->setFloatArrayData(&(settings.*info.vec3_field).x, 3);
        break;
    case RenderSettingInfo::VEC4:
        xml->setFloatArrayData(&(settings.*info.vec4_field).x, 4);
        break;
    default:
        xml->setData((settings.*info.text_field).get());
        break;
    }
}

} // namespace

int Render::saveWorld(Xml *xml) {
    const RenderSettingInfo *table = getRenderSettings();
    for (int i = 0; i < NUM_RENDER_SETTINGS; i++) {
        if (!settings_is_default(table[i], settings))
            settings_write(table[i], settings, xml->addChild(table[i].name));
    }
    if (xml->getNumChilds() == 0 && xml->getParent())
        delete xml->getParent()->removeChild(xml);
    return 1;
}

/* Values go through the setters, so they are clamped as a script call clamps them and the
 * texture names load their images; the scattering colours are stored as given. A number that
 * is not finite (an overflow, 0e999) is refused, the setting keeping its value.
 */
void Render::load_setting(const RenderSettingInfo &info, const Xml *xml) {
    float values[4] = {};
    int count = info.kind == RenderSettingInfo::VEC3 ? 3 : 4;
    switch (info.kind) {
    case RenderSettingInfo::FLOAT:
        values[0] = xml->getFloatData();
        break;
    case RenderSettingInfo::INT:
        (this->*info.set_int)(xml->getIntData());
        return;
    case RenderSettingInfo::BOOL:
        (this->*info.set_int)(xml->getBoolData());
        return;
    case RenderSettingInfo::VEC3:
    case RenderSettingInfo::VEC4:
        // Missing numbers keep the components they would have filled.
        get_setting(info, values);
        xml->getFloatArrayData(values, count);
        break;
    case RenderSettingInfo::TEXTURE:
        (this->*info.set_texture)(xml->getData().get());
        return;
    default:
        (this->*info.set_materials)(xml->getData().get());
        return;
    }
    if (!settings_finite(values, info.kind == RenderSettingInfo::FLOAT ? 1 : count)) {
        Log::error("Render::loadWorld(): bad \"%s\" value\n", info.name);
        return;
    }
    apply_setting(info, values);
}

int Render::loadWorld(const Xml *xml) {
    const RenderSettingInfo *table = getRenderSettings();
    for (int i = 0; i < NUM_RENDER_SETTINGS; i++) {
        const Xml *child = settings_find_child(xml, table[i].name);
        if (child)
            load_setting(table[i], child);
    }
    return 1;
}

void Render::get_setting(const RenderSettingInfo &info, float *values) const {
    const float *source = info.kind == RenderSettingInfo::VEC3 ? &(settings.*info.vec3_field).x
                                                               : &(settings.*info.vec4_field).x;
    for (int i = 0; i < (info.kind == RenderSettingInfo::VEC3 ? 3 : 4); i++)
        values[i] = source[i];
}

// A number or vector of a file or state: RAW rows bypass their clamping setter.
void Render::apply_setting(const RenderSettingInfo &info, const float *values) {
    switch (info.kind) {
    case RenderSettingInfo::FLOAT:
        (this->*info.set_float)(values[0]);
        break;
    case RenderSettingInfo::VEC3:
        (this->*info.set_vec3)(vec3(values[0], values[1], values[2]));
        break;
    default:
        if (info.flags & RenderSettingInfo::RAW)
            settings.*info.vec4_field = vec4(values[0], values[1], values[2], values[3]);
        else
            (this->*info.set_vec4)(vec4(values[0], values[1], values[2], values[3]));
        break;
    }
}

/******************************************************************************\
*
* The settings file
*
\******************************************************************************/

int Render::loadSettings(const char *name) {
    if (!RenderHost::get()->isWorldLoaded()) {
        Log::warning("Render::loadSettings(): world is not loaded\n");
        return 0;
    }
    Xml xml;
    if (!xml.load(name)) {
        Log::error("Render::loadSettings(): can't load \"%s\" file\n", name);
        return 0;
    }
    if (xml.getName() != "settings" || !xml.isArg("version") || xml.getArg("version").empty()) {
        Log::error("Render::loadSettings(): bad settings file \"%s\"\n", name);
        return 0;
    }
    // A file saved with every setting at its default has no render element: nothing to apply.
    const Xml *render = settings_find_child(&xml, "render");
    if (render == nullptr) {
        if (xml.getNumChilds() == 0)
            return 1;
        Log::error("Render::loadSettings(): can't load render settings from \"%s\" file\n", name);
        return 0;
    }
    return loadWorld(render);
}

int Render::saveSettings(const char *name) {
    if (!RenderHost::get()->isWorldLoaded()) {
        Log::warning("Render::saveSettings(): world is not loaded\n");
        return 0;
    }
    Xml xml("settings", "version=\"1.00\"");
    saveWorld(xml.addChild("render"));
    if (!xml.save(name)) {
        Log::error("Render::saveSettings(): can't save \"%s\" file\n", name);
        return 0;
    }
    return 1;
}
