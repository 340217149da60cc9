// Fuzz target: short scripts of calls (fuzz/FuzzBindingCalls.h) on every GUI class and on
// engine.gui, in an interpreter that holds the core library and the GUI script module alone,
// over the engine's Gui of the null back end. Handles are filled with the engine's Gui, a
// widget of its root or a Flash widget of a small movie (whose variables the palette names),
// whose bitmap rows a statement of its own calls. The palette's text "text" names the program's callback functions (of 0
// to 2 arguments; one deletes a widget, one stores its value in a handle), so setCallback and
// runCallback reach them: between statements the Gui may run a frame and the module its queue.
// Every statement must end in a value or a script error with the value stack empty; no widget
// lives on from one input to the next.

#include "fuzz/FuzzBindingCalls.h"
#include "fuzz/FuzzGuiModule.h"
#include "fuzz/ReusedInterpreter.h"

#include <string>
#include <vector>

namespace {

/* The movie of the Flash widgets, written by tests/support/swf_writer.py:
 *     r = A()
 *     r.push('list', 'b', 1, 2).op('InitArray', 'SetVariable')
 *     r.push('text').define_function('', ['p', 'q'], get(get(A(), 'p'), 'q')
 *                                    .op('Add2', 'Return')).op('SetVariable')
 *     pixels = [[(255, 0, 0, 255), (0, 255, 0, 255)], [(0, 0, 255, 255), (255, 255, 255, 128)]]
 *     tags = [w.file_attributes(), w.define_bits_lossless(1, 5, 2, 2, pixels, alpha=True),
 *             w.export_assets([(1, 'picture')]), w.do_action(r), w.show_frame(),
 *             w.show_frame(), w.end()]
 *     w.movie(tags, version=8, frame=(0, 2000, 0, 2000), rate=12.0)
 * Its root holds the Array "list" and the function "text" of two arguments, the palette's
 * names, and it exports the bitmap "picture".
 */
const unsigned char GUI_CALLS_MOVIE[] = {
    0x46, 0x57, 0x53, 0x08, 0x94, 0x00, 0x00, 0x00, 0x60, 0x00, 0x3e, 0x80, 0x00, 0x3e, 0x80,
    0x00, 0x0c, 0x02, 0x00, 0x44, 0x11, 0x00, 0x00, 0x00, 0x00, 0x3f, 0x09, 0x1c, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x05, 0x02, 0x00, 0x02, 0x00, 0x78, 0x9c, 0xfb, 0xff, 0x9f, 0x81, 0xe1,
    0x3f, 0x18, 0x32, 0xfc, 0x6f, 0xf8, 0xff, 0xff, 0x3f, 0x00, 0x49, 0xc8, 0x09, 0x78, 0x0c,
    0x0e, 0x01, 0x00, 0x01, 0x00, 0x70, 0x69, 0x63, 0x74, 0x75, 0x72, 0x65, 0x00, 0x3f, 0x03,
    0x3f, 0x00, 0x00, 0x00, 0x96, 0x13, 0x00, 0x00, 0x6c, 0x69, 0x73, 0x74, 0x00, 0x00, 0x62,
    0x00, 0x07, 0x01, 0x00, 0x00, 0x00, 0x07, 0x02, 0x00, 0x00, 0x00, 0x42, 0x1d, 0x96, 0x06,
    0x00, 0x00, 0x74, 0x65, 0x78, 0x74, 0x00, 0x9b, 0x09, 0x00, 0x00, 0x02, 0x00, 0x70, 0x00,
    0x71, 0x00, 0x10, 0x00, 0x96, 0x03, 0x00, 0x00, 0x70, 0x00, 0x1c, 0x96, 0x03, 0x00, 0x00,
    0x71, 0x00, 0x1c, 0x47, 0x3e, 0x1d, 0x00, 0x40, 0x00, 0x40, 0x00, 0x00, 0x00};
#define GUI_CALLS_MOVIE_FILE "gui_script_calls.swf"

// A handle takes the Gui, a child of its root, or a Flash widget of the movie on its first
// frame; or a handle's movie bitmap goes through an Image and back.
std::string fillGuiHandle(FuzzBindingCalls &calls, FuzzInput &input) {
    unsigned char choice = input.byte();
    switch (choice % 4) {
    case 0:
        return calls.handle() + " = engine.getGui()";
    case 1: {
        std::string to = calls.handle();
        return to + " = new WidgetFlash(engine.getGui(), \"" GUI_CALLS_MOVIE_FILE "\"); "
                    "WidgetFlash f = " + to + "; f.setFrame(0)";
    }
    case 2:
        return "WidgetFlash f = " + calls.handle() + "; Image m = new Image(); "
               "f.getBitmapImage(\"picture\", m); f.setBitmapImage(\"picture\", m); delete m";
    default:
        return calls.handle() + " = engine.gui.getChild(" + std::to_string(input.byte() % 3) +
               ")";
    }
}

const char *const CALLBACKS = "void text() { delete h[0]; }\n"
                              "void text(int a, int b) { h[1] = a; }\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static ReusedInterpreter reused(&setUpFuzzGuiModule);
    static const bool movie = (fuzzBufferFile(GUI_CALLS_MOVIE_FILE, GUI_CALLS_MOVIE,
                                              sizeof(GUI_CALLS_MOVIE)),
                               true);
    (void)movie;
    Interpreter *interpreter = &reused.next();
    Gui *gui = engine_globals.gui;
    GuiInterpreter *module = fuzzGuiModuleOwner().module;
    FuzzInput input(data, size);
    std::vector<std::string> statements;
    std::string program = std::string(FuzzBindingCalls::PROGRAM_HEAD) + CALLBACKS;
    FuzzBindingCalls make(interpreter, input, "Gui", {"engine.gui."}, &fillGuiHandle, {"list"});
    make.addStatements(program, statements);
    if (interpreter->compile(program.c_str(), "gui.cpp") != 1)
        return 0;
    for (size_t i = 0; i < statements.size(); i++) {
        Variable ret;
        fuzzGuiModuleOwner().begin();
        interpreter->runFunction(ret, ("s" + std::to_string(i)).c_str());
        fuzzGuiModuleOwner().end();
        FUZZ_CHECK(interpreter->getStackDepth() == 0);
        if (input.byte() % 4 == 1) {
            gui->render(0, 0, 0, 0);
            module->run_callbacks();
            FUZZ_CHECK(interpreter->getStackDepth() == 0);
        }
    }
    module->clear();
    return 0;
}
