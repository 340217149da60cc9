/*
 * Holds the current host as a plain pointer it never deletes, falling back to a static instance.
 */
#include "sound/SoundHost.h"

namespace {

SoundHost default_host;
SoundHost *installed_host = nullptr;

} // namespace

SoundHost *SoundHost::get() {
    return installed_host ? installed_host : &default_host;
}

void SoundHost::set(SoundHost *host) {
    installed_host = host;
}
