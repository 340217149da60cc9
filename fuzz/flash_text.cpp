// Fuzz target of fonts, static texts, edit texts and buttons. The input is the data of a
// version 8 movie after its 8-byte header, whose tags are read by the player (DefineFont,
// DefineFont2 and 3, the font infos, DefineText and 2, DefineEditText, DefineButton and 2).
// The null back end's renderer loads it, draws and updates it three times with the pointer
// up, pressed and released over the stage's corner, then measures every edit text and font and
// takes the bounds of every text and button.
#include "flash/FlashCharacterButton.h"
#include "flash/FlashCharacterEdit.h"
#include "flash/FlashCharacterFont.h"
#include "flash/FlashInstance.h"
#include "fuzz/FuzzFlash.h"
#include "render/core/NULLFlash.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzMovie movie(data, size, 8);
    NULLFlash flash;
    if (!flash.load(movie.get()))
        return 0;
    const int steps[3][3] = {{1, 1, 0}, {10, 10, 1}, {10, 10, 0}};
    for (const auto &step : steps) {
        flash.render(step[0], step[1], step[2]);
        flash.update(1.0f / 30.0f);
    }
    const unsigned int line[] = {'A', 'a', 0x20ac, 13, 'b', 0};
    for (int id = 0; id < 65536; id++) {
        FlashCharacter *character = flash.getCharacter(id);
        if (character == nullptr)
            continue;
        FlashInstance instance(1, id);
        instance.matrix.scale_y = 0.5f;
        FlashRect bounds;
        character->getBounds(bounds, &instance);
        if (character->getType() == FlashCharacter::TYPE_EDIT) {
            auto *edit = static_cast<FlashCharacterEdit *>(character);
            int width = 0, height = 0;
            edit->getTextSize(&instance, edit->getInitialText().get(), width, height);
            edit->getTextSize(&instance, "a\rb\r<b>c</b>", width, height);
            FUZZ_CHECK(width >= -2147483647 && height >= 0);
        } else if (character->getType() == FlashCharacter::TYPE_FONT) {
            static_cast<FlashCharacterFont *>(character)->getLineAdvance(line);
        } else if (character->getType() == FlashCharacter::TYPE_BUTTON) {
            auto *button = static_cast<FlashCharacterButton *>(character);
            for (int i = 0; i < button->getNumActions(); i++)
                FUZZ_CHECK(button->getAction(i));
        }
    }
    flash.clear();
    FUZZ_CHECK(!flash.isLoaded());
    return 0;
}
