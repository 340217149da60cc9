/*
 * Brings OpenAL up in layers, the library first, then the device and its context, then the needed
 * extensions, and makes the back end's sound and samples on top of them.
 */
#include "sound/al/ALSoundManager.h"

#include "corelib/Log.h"
#include "sound/al/ALExt.h"
#include "sound/al/ALSampleStatic.h"
#include "sound/al/ALSampleStream.h"
#include "sound/al/ALSound.h"
#include "sound/al/ALWrapper.h"

ALSoundManager::~ALSoundManager() {
    // The device is closed first, while the library's entries it is closed through are still set.
    ALExt::shutdown();
    ALWrapper::shutdown();
}

int ALSoundManager::init() {
    if (!ALWrapper::isInitialized() && !ALWrapper::init()) {
        Log::error("Can't initialize OpenAL wrapper. Install latest OpenAL.\n");
        return 0;
    }
    if (!ALExt::init()) {
        Log::error("Can't initialize OpenAL. Install driver for your sound card.\n");
        return 0;
    }
    // A missing extension is only a failed init here, so another back end can still be tried;
    // ALSound's own check of the same two is fatal.
    if (!require_extension("AL_EXT_LINEAR_DISTANCE") || !require_extension("AL_EXT_OFFSET")) {
        Log::error("Can't initialize OpenAL extensions. Switch your sound card into the game "
                   "mode.\n");
        return 0;
    }
    return 1;
}

Sound *ALSoundManager::createSound() {
    return new ALSound();
}

SampleStatic *ALSoundManager::createSampleStatic(const char *name) {
    return new ALSampleStatic(name);
}

SampleStream *ALSoundManager::createSampleStream(const char *name) {
    return new ALSampleStream(name);
}

int ALSoundManager::require_extension(const char *name) {
    int found = ALExt::isExtensionSupported(name);
    if (!found)
        Log::error("ALSoundManager::require_extension(): required extension %s is not "
                   "supported\n",
                   name);
    return found;
}
