#include "flash/Flash.h"

#include <algorithm>

Flash::Flash(const char *name) : name(name) {}

void Flash::setFrame(int value) {
    frame = std::clamp(value, 0, std::max(num_frames - 1, 0));
}

// Without a player there are no frames to lay out.
void Flash::prepareFrames() {}

void Flash::update(float) {}

void Flash::render(int, int) {}

void Flash::release() {}
