// Fuzz target of the interpreter. The input is an action list (the body of a DoAction tag); it
// runs in the root context of a small movie (one placed sprite named "clip"), and the movie
// updates once. Every run must end (its record and depth budgets), leave the stack as it found
// it, and free what it made when the movie is cleared.
#include "flash/FlashAction.h"
#include "flash/FlashContext.h"
#include "flash/FlashInterpreter.h"
#include "flash/FlashObject.h"
#include "flash/FlashParser.h"
#include "fuzz/FuzzFlash.h"
#include "render/core/NULLFlash.h"

#include <cstdint>

namespace {

// Version 6: a sprite (id 5) of one empty frame, placed at depth 1 as "clip"; one frame.
const uint8_t RUN_FIXTURE[] = {
    0x46, 0x57, 0x53, 0x06, 0x2f, 0x00, 0x00, 0x00, 0x78, 0x00, 0x05, 0x5f, 0x00, 0x00, 0x0f, 0xa0,
    0x00, 0x00, 0x18, 0x01, 0x00, 0xc8, 0x09, 0x05, 0x00, 0x01, 0x00, 0x40, 0x00, 0x00, 0x00, 0x8a,
    0x06, 0x22, 0x01, 0x00, 0x05, 0x00, 0x63, 0x6c, 0x69, 0x70, 0x00, 0x40, 0x00, 0x00, 0x00,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TempFile fixture(RUN_FIXTURE, sizeof(RUN_FIXTURE), "swf");
    NULLFlash flash;
    FUZZ_CHECK(flash.load(fixture.get()));
    FuzzMovie input(data, size, 6);
    FlashParser parser;
    FUZZ_CHECK(parser.load(input.get()));
    FlashRef<FlashActionList> actions(new FlashActionList(parser));
    FlashRef<FlashObject> root = flash.getRootObject();
    FlashContext *context = root->getContext();
    FUZZ_CHECK(context != nullptr);
    FlashVariable result;
    context->runActions(result, actions, root);
    FUZZ_CHECK(flash.getInterpreter()->getStackTop() == 0);
    flash.update(1.0f / 30.0f);
    return 0;
}
