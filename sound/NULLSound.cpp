/*
 * Creates the renderer between two log lines; the base class deletes it.
 */
#include "sound/NULLSound.h"

#include "corelib/Log.h"

NULLSound::NULLSound() {
    Log::message("NULL\n");
    renderer = new NULLSoundRenderer(this);
    Log::message("\n");
}
