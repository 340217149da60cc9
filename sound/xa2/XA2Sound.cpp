/*
 * Construction queries device 0, logs its name and speakers, reports the name, and then makes the
 * renderer. The name passes through device_name, which turns UTF-16 into UTF-8, and the channel
 * mask through getSpeakerNames, which needs no sound object.
 */
#include "sound/xa2/XA2Sound.h"

#include "corelib/Log.h"
#include "sound/SoundBackEnd.h"
#include "sound/xa2/XA2Ext.h"
#include "sound/xa2/XA2SoundRenderer.h"

#include <cstring>

namespace {

// The index is the bit number in the channel mask, so the order must not change.
const char *const SPEAKER_NAMES[] = {
    "Front left",      "Front right",      "Front center",         "Subwoofer",
    "Back left",       "Back right",       "Front left of center", "Front right of center",
    "Back center",     "Side left",        "Side right",           "Top center",
    "Top front left",  "Top front center", "Top front right",      "Top back left",
    "Top back center", "Top back right",
};

// The device's display name, UTF-16, as code points for the UTF-8 conversion.
StringStack<256> device_name(const int16_t (&name)[256]) {
    // One entry more than the name can hold, so a zero always ends the list.
    unsigned int codes[257] = {};
    int count = 0;
    for (int i = 0; i < 256 && name[i] != 0; i++) {
        unsigned int unit = uint16_t(name[i]);
        unsigned int next = i + 1 < 256 ? uint16_t(name[i + 1]) : 0;
        if (unit >= 0xD800 && unit < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
            // A surrogate pair joins into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200
            // = 0x1F600. An unpaired half passes through as it is.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
            i++;
        }
        codes[count++] = unit;
    }
    return String::unicodeToUtf8(codes);
}

} // namespace

XA2Sound::XA2Sound() {
    FAudioDeviceDetails details;
    // Zeroed so that the name reads as empty if the query fills nothing in.
    memset(&details, 0, sizeof(details));
    xa2.FAudio_GetDeviceDetails(XA2Ext::getXAudio2(), 0, &details);
    StringStack<256> name = device_name(details.DisplayName);
    Log::message("XAudio2 device:   %s\n", name.get());
    Log::message("XAudio2 speakers: %s\n", getSpeakerNames(XA2Ext::getChannelMask()).get());
    soundReportString("xa2_sound_device", name.get());
    renderer = new XA2SoundRenderer(this);
    Log::message("\n");
}

String XA2Sound::getSpeakerNames(int mask) {
    String names;
    // Mask 0x33 has bits 0, 1, 4 and 5: "Front left, Front right, Back left, Back right". Bits
    // past the table are ignored.
    for (int bit = 0; bit < int(std::size(SPEAKER_NAMES)); bit++) {
        if ((mask & (1 << bit)) == 0)
            continue;
        if (!names.empty())
            names += ", ";
        names += SPEAKER_NAMES[bit];
    }
    return names;
}
