// Fuzz target of the sound settings as worlds, settings files and saved states bring them. The
// first byte chooses: even, the rest is the text of a sound element (and of a settings file);
// odd, the bytes of a saved state. A sound element that loads writes an element that reads back
// to the same settings, so it writes the very same text again; a state that restores saves a
// record that restores to itself.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "sound/Sound.h"
#include "sound/SoundHost.h"

#include <string>

namespace {

// Settings files are read only while a world is loaded.
class FuzzSoundHost : public SoundHost {
public:
    int isWorldLoaded() const override { return 1; }
};

std::string sound_settings_written(const Sound &sound) {
    Xml root("settings");
    sound.saveSettingsXml(root.addChild("sound"));
    return root.getSubTree().get();
}

std::string sound_state_written(const Sound &sound) {
    Buffer buffer;
    FUZZ_CHECK(sound.saveState(buffer) == 1);
    return std::string(reinterpret_cast<const char *>(buffer.getData()), buffer.getSize());
}

void sound_settings_text(const std::string &text) {
    static FuzzSoundHost host;
    SoundHost::set(&host);
    Sound sound;
    TempFile file(text.data(), text.size(), "settings");
    sound.loadSettings(file.get());
    SoundHost::set(nullptr);
    Xml xml;
    if (!xml.parse(text.c_str()))
        return;
    FUZZ_CHECK(sound.loadSettingsXml(&xml) == 1);
    std::string first = sound_settings_written(sound);
    Xml again;
    FUZZ_CHECK(again.parse(first.c_str()));
    Sound reread;
    if (again.isChild("sound"))
        FUZZ_CHECK(reread.loadSettingsXml(again.getChild("sound")) == 1);
    FUZZ_CHECK(sound_settings_written(reread) == first);
}

void sound_settings_state(const uint8_t *data, size_t size) {
    Buffer input;
    input.write(data, 1, size);
    input.seekSet(0);
    Sound sound;
    if (!sound.restoreState(input)) {
        FUZZ_CHECK(size < 277);
        return;
    }
    std::string first = sound_state_written(sound);
    FUZZ_CHECK(first.size() == 277);
    Buffer again;
    again.write(first.data(), 1, first.size());
    again.seekSet(0);
    Sound restored;
    FUZZ_CHECK(restored.restoreState(again) == 1);
    FUZZ_CHECK(sound_state_written(restored) == first);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    if (input.byte() & 1)
        sound_settings_state(input.remaining(), input.left());
    else
        sound_settings_text(input.rest());
    return 0;
}
