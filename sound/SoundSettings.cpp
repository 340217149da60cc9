#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "render/resources/StateStream.h"
#include "sound/Sound.h"
#include "sound/SoundHost.h"

#include <cmath>
#include <iterator>

/******************************************************************************\
*
* The sound element
*
\******************************************************************************/

namespace {

// The five float settings as the element names them; only the speed of sound is compared with
// a tolerance when it is saved.
struct SoundFloatSetting {
    const char *name;
    float (Sound::*get)() const;
    void (Sound::*set)(float);
    float value;
    float tolerance;
};

const SoundFloatSetting SOUND_FLOAT_SETTINGS[] = {
    {"scale", &Sound::getScale, &Sound::setScale, 1.0f, 0.0f},
    {"volume", &Sound::getVolume, &Sound::setVolume, 1.0f, 0.0f},
    {"doppler", &Sound::getDoppler, &Sound::setDoppler, 1.0f, 0.0f},
    {"velocity", &Sound::getVelocity, &Sound::setVelocity, 343.3f, 1e-6f},
    {"adaptation", &Sound::getAdaptation, &Sound::setAdaptation, 0.01f, 0.0f},
};

constexpr float SOUND_GROUP_VOLUME = 1.0f;
constexpr int SOUND_GROUP_LIMIT = 128;

int sound_differs(const SoundFloatSetting &setting, float value) {
    if (setting.tolerance == 0.0f)
        return value != setting.value;
    return !(std::fabs(value - setting.value) < setting.tolerance);
}

void sound_load_group(Sound &sound, const Xml *xml) {
    int num = xml->getIntArg("source");
    if (xml->isArg("volume")) {
        float volume = xml->getFloatArg("volume");
        if (std::isfinite(volume))
            sound.setSourceVolume(num, volume);
    }
    if (xml->isArg("limit"))
        sound.setSourceLimit(num, xml->getIntArg("limit"));
}

} // namespace

int Sound::loadSettingsXml(const Xml *xml) {
    if (xml->isChild("enabled"))
        setEnabled(xml->getChild("enabled")->getBoolData());
    for (const SoundFloatSetting &setting : SOUND_FLOAT_SETTINGS) {
        if (!xml->isChild(setting.name))
            continue;
        float value = xml->getChild(setting.name)->getFloatData();
        if (std::isfinite(value))
            (this->*setting.set)(value);
    }
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        if (child->getName() == "source" && child->isArg("source"))
            sound_load_group(*this, child);
    }
    return 1;
}

int Sound::saveSettingsXml(Xml *xml) const {
    if (!enabled)
        xml->addChild("enabled")->setBoolData(0);
    for (const SoundFloatSetting &setting : SOUND_FLOAT_SETTINGS) {
        float value = (this->*setting.get)();
        if (sound_differs(setting, value))
            xml->addChild(setting.name)->setFloatData(value);
    }
    for (int i = 0; i < NUM_SOURCES; i++) {
        int volume_differs = source_volumes[i] != SOUND_GROUP_VOLUME;
        int limit_differs = source_limits[i] != SOUND_GROUP_LIMIT;
        if (!volume_differs && !limit_differs)
            continue;
        Xml *group = xml->addChild("source");
        group->setIntArg("source", i);
        if (volume_differs)
            group->setFloatArg("volume", source_volumes[i]);
        if (limit_differs)
            group->setIntArg("limit", source_limits[i]);
    }
    if (xml->getNumChilds() == 0 && xml->getParent())
        delete xml->getParent()->removeChild(xml);
    return 1;
}

/******************************************************************************\
*
* The settings file
*
\******************************************************************************/

int Sound::loadSettings(const char *name) {
    if (!SoundHost::get()->isWorldLoaded()) {
        Log::warning("Sound::loadSettings(): world is not loaded\n");
        return 0;
    }
    Xml xml;
    if (!xml.load(name)) {
        Log::error("Sound::loadSettings(): can't open \"%s\" file\n", name);
        return 0;
    }
    if (xml.getName() != "settings" || !xml.isArg("version") || xml.getArg("version").empty()) {
        Log::error("Sound::loadSettings(): bad settings file \"%s\"\n", name);
        return 0;
    }
    // A file saved with every setting at its default has no sound element, and is refused
    // like any other file without one.
    if (!xml.isChild("sound")) {
        Log::error("Sound::loadSettings(): can't load sound settings from \"%s\" file\n", name);
        return 0;
    }
    return loadSettingsXml(xml.getChild("sound"));
}

int Sound::saveSettings(const char *name) const {
    if (!SoundHost::get()->isWorldLoaded()) {
        Log::warning("Sound::saveSettings(): world is not loaded\n");
        return 0;
    }
    Xml xml("settings", "version=\"1.00\"");
    saveSettingsXml(xml.addChild("sound"));
    if (!xml.save(name, 0)) {
        Log::error("Sound::saveSettings(): can't save \"%s\" file\n", name);
        return 0;
    }
    return 1;
}

/******************************************************************************\
*
* The saved state
*
\******************************************************************************/

namespace {

// The state's record, read whole before anything is applied.
struct SoundState {
    int enabled = 0;
    float settings[std::size(SOUND_FLOAT_SETTINGS)] = {};
    float volumes[Sound::NUM_SOURCES] = {};
    int limits[Sound::NUM_SOURCES] = {};
};

} // namespace

int Sound::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.byte(enabled ? 1 : 0);
    for (const SoundFloatSetting &setting : SOUND_FLOAT_SETTINGS)
        out.f32((this->*setting.get)());
    for (int i = 0; i < NUM_SOURCES; i++) {
        out.f32(source_volumes[i]);
        out.i32(source_limits[i]);
    }
    return out.ok ? 1 : 0;
}

int Sound::restoreState(Stream &stream) {
    StateReader in(stream);
    SoundState state;
    in.byte(state.enabled);
    for (float &value : state.settings)
        in.f32(value);
    for (int i = 0; i < NUM_SOURCES; i++) {
        in.f32(state.volumes[i]);
        in.i32(state.limits[i]);
    }
    if (!in.ok)
        return 0;
    setEnabled(state.enabled);
    const float *value = state.settings;
    for (const SoundFloatSetting &setting : SOUND_FLOAT_SETTINGS)
        (this->*setting.set)(*value++);
    for (int i = 0; i < NUM_SOURCES; i++) {
        setSourceVolume(i, state.volumes[i]);
        setSourceLimit(i, state.limits[i]);
    }
    return 1;
}
