/*
 * Creates the silent back end's sound system and samples; each call allocates a new object, and
 * nothing is shared or cached here.
 */
#include "sound/NULLSoundManager.h"

#include "sound/NULLSample.h"
#include "sound/NULLSound.h"

Sound *NULLSoundManager::createSound() {
    return new NULLSound();
}

SampleStatic *NULLSoundManager::createSampleStatic(const char *name) {
    return new NULLSampleStatic(name);
}

SampleStream *NULLSoundManager::createSampleStream(const char *name) {
    return new NULLSampleStream(name);
}
