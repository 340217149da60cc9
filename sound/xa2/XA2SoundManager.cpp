/*
 * Brings the back end up in two steps, libraries and then engine, and takes it down in reverse;
 * the create methods hand out new objects that rely on a successful init.
 */
#include "sound/xa2/XA2SoundManager.h"

#include "corelib/Log.h"
#include "sound/xa2/XA2Ext.h"
#include "sound/xa2/XA2SampleStatic.h"
#include "sound/xa2/XA2SampleStream.h"
#include "sound/xa2/XA2Sound.h"
#include "sound/xa2/XA2Wrapper.h"

XA2SoundManager::~XA2SoundManager() {
    // The engine goes first, since releasing it needs the library functions still bound.
    XA2Ext::shutdown();
    XA2Wrapper::shutdown();
}

int XA2SoundManager::init() {
    // Libraries bound already are kept.
    if (!XA2Wrapper::isInitialized() && !XA2Wrapper::init()) {
        Log::error("Can't initialize XAudio2 wrapper. Install latest XAudio2.\n");
        return 0;
    }
    if (!XA2Ext::init()) {
        Log::error("Can't initialize XAudio2. Install driver for your sound card.\n");
        return 0;
    }
    return 1;
}

Sound *XA2SoundManager::createSound() {
    return new XA2Sound();
}

SampleStatic *XA2SoundManager::createSampleStatic(const char *name) {
    return new XA2SampleStatic(name);
}

SampleStream *XA2SoundManager::createSampleStream(const char *name) {
    return new XA2SampleStream(name);
}
