/* XA2Sound: the sound system of the XAudio2 back end. It reports the output device, its name and
 * its speakers, in the log and in xa2_sound_device, and makes the renderer.
 *
 * Rules of use: made by XA2SoundManager::createSound once the manager's init succeeded; deleted
 * (with its renderer, which destroys every voice it made) before the manager.
 */

#pragma once

#include "corelib/String.h"
#include "sound/Sound.h"

class XA2Sound : public Sound {
public:
    XA2Sound();

    // The names of the speakers of a channel mask (bits 0 to 17), joined by ", ".
    static String getSpeakerNames(int mask);
};
