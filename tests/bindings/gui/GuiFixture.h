/* GuiFixture: the binding fixture with the engine's Gui: a Gui of the null back end (its skin
 * the engine's data/core/gui/) published as the engine's before the engine interpreter whose
 * GUI module binds it, which dies first; the process-wide mouse state is emptied at the end.
 * Helpers run main's body, a function of a loaded program with one argument, and Python.
 *
 * Rules of use: one test at a time; widgets a test makes die before the fixture.
 */

#pragma once

#include "gui/Gui.h"
#include "image/Image.h"
#include "tests/bindings/BindingsFixture.h"
#include "tests/support/Process.h"

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// A case of a table of reads: make's statements make the widget w (and others) from "G", the
// engine's Gui; the values read join with "|" into expected; then's statements run before
// "delete w".
struct GuiReadCase {
    const char *make;
    std::vector<const char *> reads;
    const char *expected;
    const char *then = "";
};

class GuiFixture : public BindingsFixture {
protected:
    void SetUp() override {
        BindingsFixture::SetUp();
        gui.reset(render_manager.createGui(GUI_SKIN));
        engine_globals.gui = gui.get();
        script = std::make_unique<EngineInterpreter>();
    }
    void TearDown() override {
        script.reset();
        engine_globals.gui = nullptr;
        gui.reset();
        Gui::setMouseButton(0);
        Gui::setMouseGrab(0);
        BindingsFixture::TearDown();
    }

    std::string call(const std::string &body, const std::string &globals = "") {
        return run(*script, body, globals);
    }
    // The result of a function of the loaded program with one argument of a bound class.
    std::string callWith(const char *function, Gui *argument) {
        return callWith(function, "Gui", argument);
    }
    template <class T>
    std::string callWith(const char *function, const char *type, T *argument) {
        log.clear();
        Variable ret;
        script->getInterpreter()->runFunction(ret, function, 1, type, argument);
        return log.errors.empty() ? typeInfo(ret) : "error: " + log.errors;
    }
    // The engine's frame as the scripts meet it: the Gui's frame (which queues the callbacks
    // its widgets raised in the modules that set them), then the script's update.
    // Answers what the update logged, messages and errors in their order.
    std::string frame(EngineInterpreter &interpreter) {
        gui->render(0, 0, 0, 0);
        log.clear();
        interpreter.runFunction("update", 1);
        std::string text;
        for (const std::string &report : log.texts("me"))
            text += report;
        return text;
    }
    void load(const std::string &program) {
        ASSERT_EQ(script->getInterpreter()->compile(program.c_str(), "case.cpp"), 1) << log.errors;
    }
    // The result of a function of the loaded program with one text argument, then each error
    // the run reported.
    std::string callText(const char *function, const char *text) {
        log.clear();
        Variable ret;
        script->getInterpreter()->runFunction(ret, function, 1, "string", text);
        return typeInfo(ret) + "\n" + log.errors;
    }
    // The result of a function of the loaded program without arguments, then each error the
    // run reported.
    std::string callBare(const char *function) {
        log.clear();
        Variable ret;
        script->getInterpreter()->runFunction(ret, function);
        return typeInfo(ret) + "\n" + log.errors;
    }
    void expectReads(const GuiReadCase &c) {
        std::string body = "Gui G = engine.getGui();\n" + std::string(c.make) + "\nstring r = \"\"";
        for (size_t i = 0; i < c.reads.size(); i++)
            body += std::string(i ? " + \"|\"" : "") + " + (" + c.reads[i] + ")";
        body += ";\n" + std::string(c.then) + " delete w; return r;";
        EXPECT_EQ(call(body), std::string("string: \"") + c.expected + "\"") << c.make;
    }
    // Every pixel of the image against ImageMagick's listing ("x,y: (r,g,b,a)" lines of
    // "convert FILE -depth 8 txt:-"); answers how many it compared.
    static int expectListedPixels(const Image &image, const std::string &listing) {
        std::istringstream lines(listing);
        int pixels = 0;
        for (std::string line; std::getline(lines, line);) {
            int x, y, r, g, b, a;
            if (std::sscanf(line.c_str(), "%d,%d: (%d,%d,%d,%d", &x, &y, &r, &g, &b, &a) != 6)
                continue;
            Image::Pixel p = image.get2D(x, y);
            EXPECT_EQ(std::vector<int>({p.i[0], p.i[1], p.i[2], p.i[3]}),
                      std::vector<int>({r, g, b, a}))
                << x << "," << y;
            pixels++;
        }
        return pixels;
    }
    // What a Python program prints with the arguments.
    static std::string python(const std::string &program, const std::vector<std::string> &args) {
        std::vector<std::string> words = {"/usr/bin/python3", "-c", program};
        words.insert(words.end(), args.begin(), args.end());
        ProcessResult result = runProgram(words);
        EXPECT_EQ(result.status, 0) << result.output;
        return result.output;
    }

    std::unique_ptr<Gui> gui;
    std::unique_ptr<EngineInterpreter> script;
};
