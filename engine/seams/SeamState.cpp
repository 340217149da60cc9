/*
 * Writes a single count of 0 and accepts nothing else when reading back.
 */
#include "engine/seams/SeamState.h"

#include "render/resources/StateStream.h"

int SeamState::save(Stream &stream) {
    StateWriter out(stream);
    out.i32(0);
    return out.ok ? 1 : 0;
}

int SeamState::restore(Stream &stream) {
    StateReader in(stream);
    // Starting at -1 keeps an unread value from passing for the expected 0.
    int num = -1;
    in.i32(num);
    return in.ok && num == 0;
}
