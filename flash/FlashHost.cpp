/*
 * Holds the installed host as a borrowed pointer: set neither copies it nor frees the previous
 * one.
 */
#include "flash/FlashHost.h"

namespace {

FlashHost default_flash_host;
FlashHost *installed_flash_host = nullptr;

} // namespace

FlashHost *FlashHost::get() {
    return installed_flash_host ? installed_flash_host : &default_flash_host;
}

void FlashHost::set(FlashHost *host) {
    installed_flash_host = host;
}
