// Fuzz target of the edit text. The first byte chooses the font size and the spacing (some make
// the tab of no width), the next 24 bytes a script of twelve steps (an operation and its
// argument: cursor and anchor places, cursor keys, typing, Return, Backspace, Delete, Tab, cut,
// copy and paste, line edits, mouse presses and drags), the rest is the text. Whatever the text
// and the steps, the editor keeps at least one line, its cursor and anchor on lines that exist,
// its text equal to its lines joined with "\n", and it draws.

#include "fuzz/FuzzInput.h"
#include "gui/WidgetEditText.h"
#include "platform/AppWindow.h"
#include "render/core/NULLGui.h"

#include <string>

namespace {

const unsigned int EDIT_TEXT_FUZZ_KEYS[] = {
    App::KEY_HOME, App::KEY_END,  App::KEY_PGUP, App::KEY_PGDOWN,
    App::KEY_LEFT, App::KEY_RIGHT, App::KEY_UP,  App::KEY_DOWN,
};

void editTextFuzzKey(AppWindow &app, WidgetEditText &text, unsigned int key, int held) {
    if (held)
        app.setKeyState(held, 1);
    text.keyPress(key);
    if (held)
        app.setKeyState(held, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    const unsigned char look = input.byte();
    unsigned char script[24];
    for (unsigned char &step : script)
        step = input.byte();
    const std::string str = input.rest();

    // The font file is read once per process.
    static NULLGui gui;
    static AppWindow app(1);
    gui.setSize(320, 200);
    WidgetEditText text(&gui, str.c_str());
    text.setFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    text.setFontSize(4 + look % 20);
    text.setFontHSpacing(int(look / 20) - 6);
    text.setTokensColor("int,float,if", vec4(1.0f, 0.0f, 0.0f, 1.0f));
    gui.addChild(&text, GUI_ALIGN_OVERLAP);
    text.setFocus();
    for (int i = 0; i < 24; i += 2) {
        const int argument = script[i + 1];
        switch (script[i] % 12) {
        case 0:
            text.setCursor(argument % 40 - 4, argument / 40 - 1);
            break;
        case 1:
            text.setSelection(argument % 40 - 4, argument / 40 - 1);
            break;
        case 2:
            editTextFuzzKey(app, text, EDIT_TEXT_FUZZ_KEYS[argument % 8],
                            argument & 8 ? App::KEY_SHIFT : 0);
            break;
        case 3:
            editTextFuzzKey(app, text, argument < 32 ? 0x263a : unsigned(argument), 0);
            break;
        case 4:
            editTextFuzzKey(app, text, App::KEY_RETURN, 0);
            break;
        case 5:
            editTextFuzzKey(app, text, argument & 1 ? App::KEY_BACKSPACE : App::KEY_DELETE, 0);
            break;
        case 6:
            editTextFuzzKey(app, text, App::KEY_TAB, App::KEY_TAB);
            break;
        case 7: {
            // Ctrl with c, x or v, the letter held.
            const char letter = "cxv"[argument % 3];
            app.setClipboard(argument & 4 ? "a\r\n\tb\n" : str.c_str());
            app.setKeyState(letter, 1);
            editTextFuzzKey(app, text, unsigned(letter - 'a' + 1), App::KEY_CTRL);
            app.setKeyState(letter, 0);
            break;
        }
        case 8:
            text.setLineText(argument % 8 - 1, argument & 8 ? str.c_str() : "\t\x1b[31mx");
            break;
        case 9:
            if (argument & 1)
                text.removeLine(argument / 2 % 8 - 1);
            else
                text.addLine(str.c_str());
            break;
        case 10:
            gui.render(argument, argument / 2, App::BUTTON_LEFT, 0);
            break;
        default:
            gui.render(argument % 100, argument, argument & 1 ? App::BUTTON_DOWN : 0, 0);
            break;
        }
    }
    gui.render(300, 190, 0, 0);

    FUZZ_CHECK(text.getNumLines() >= 1);
    FUZZ_CHECK(text.getCursorLine() >= 0 && text.getCursorLine() < text.getNumLines());
    FUZZ_CHECK(text.getSelectionLine() >= 0 && text.getSelectionLine() < text.getNumLines());
    FUZZ_CHECK(text.getCursorPosition() >= 0 && text.getSelectionPosition() >= -1);
    std::string joined;
    for (int i = 0; i < text.getNumLines(); i++)
        joined += (i ? "\n" : "") + std::string(text.getLineText(i).get());
    FUZZ_CHECK(joined == text.getText());
    (void)text.getSelectionText();
    gui.removeChild(&text);
    return 0;
}
