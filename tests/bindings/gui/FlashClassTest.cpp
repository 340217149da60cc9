// The script class WidgetFlash. One host run of the null back ends (tests/bindings/scripts/
// flash.cpp as the system script) over movies that tests/support/swf_writer.py writes: playback,
// frame clamps, scales, values of every script type into the movie and of every movie kind
// into the script, arrays both ways, functions of 0 to 4 arguments, exported bitmaps and the
// refusals; what the log receives equals tests/bindings/scripts/flash.golden
// (VELORIN_UPDATE_GOLDEN=1 writes it), and the bitmap the script read back from the movie
// equals, by ImageMagick's compare, the PNG that ImageMagick made and the script put in. In the
// process: the calls refused when the program compiles.

#include "tests/bindings/gui/GuiFixture.h"
#include "tests/host/HostFolder.h"
#include "tests/support/SwfWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The movies of flash.cpp: "values" (10 frames, the exports and the root's variables and
// functions) and "lost" (its root's "engine" is a number).
const char *const FLASH_CLASS_MOVIES = R"(
from script_actions import *
A = w.Actions
r = A()
for name, value in (('vnull', None), ('vint', 7), ('vbool', True), ('vfalse', False),
                    ('vfloat', w.Float(1.5)), ('vdouble', 2.25), ('vstring', 'text'),
                    ('vundefined', w.UNDEFINED)):
    r.push(name, value).op('SetVariable')
r.push('vobject', 0).op('InitObject', 'SetVariable')
r.push('list', 'c', 2.5, 1, 3).op('InitArray', 'SetVariable')
r.push('zero').define_function('', [], A().push('zero').op('Return')).op('SetVariable')
r.push('pair').define_function('', ['p', 'q'], get(get(A(), 'p').push(',').op('Add2'), 'q')
                               .op('Add2', 'Return')).op('SetVariable')
r.push('four').define_function('', ['p', 'q', 'u', 's'], get(get(get(get(A(), 'p'), 'q')
                               .op('Add2'), 'u').op('Add2'), 's').op('Add2', 'Return'))
r.op('SetVariable')
kind = get(A(), 'v').op('TypeOf').push(' ').op('Add2')
r.push('kind').define_function('', [], get(kind, 'v').op('Add2', 'Return')).op('SetVariable')
text = get(A(), 'list.length').push(':').op('Add2')
r.push('listText').define_function('', [], get(text, 'list').op('Add2', 'Return'))
r.op('SetVariable')
pixels = [[(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255)],
          [(255, 255, 255, 255), (0, 0, 0, 255), (255, 255, 0, 255)]]
square = w.define_shape(2, (0, 400, 0, 400), [w.solid((0, 0, 255))], [],
                        w.rectangle_records(0, 0, 400, 400))
tags = [w.file_attributes(), w.define_bits_lossless(1, 5, 3, 2, pixels, alpha=True), square,
        w.export_assets([(1, 'picture'), (2, 'square')]), w.place_object2(1, 2),
        w.do_action(r)] + [w.show_frame()] * 10 + [w.end()]
open('flash_values.swf', 'wb').write(w.movie(tags, version=8, rate=12.0))
r = A().push('engine', 5).op('SetVariable')
tags = [w.file_attributes(), w.do_action(r), w.show_frame(), w.end()]
open('flash_lost.swf', 'wb').write(w.movie(tags, version=8, frame=(0, 2000, 0, 2000)))
)";

std::string readFlashText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(FlashClass, ScriptCasesLogTheirGoldenOutput) {
    HostFolder folder;
    const std::string data = folder.path + "data/bindings/";
    std::filesystem::create_directories(data);
    const std::string scripts = std::string(VELORIN_SOURCE_DIR) + "/tests/bindings/scripts/";
    std::filesystem::copy_file(scripts + "flash.cpp", data + "flash.cpp");
    runSwfWriter(data, "sys.path.insert(0, '" VELORIN_SOURCE_DIR "/tests/flash')\n" +
                           std::string(FLASH_CLASS_MOVIES));
    ASSERT_TRUE(std::filesystem::exists(data + "flash_values.swf"));
    // A 5 x 3 picture with a half-transparent pixel, larger than the movie's own bitmap.
    ProcessResult made = runProgram({"convert", "-size", "5x3", "xc:#3060c0", "-fill", "#ff8000",
                                     "-draw", "point 1,1", "-fill", "#00ff0080", "-draw",
                                     "point 4,2", "PNG32:" + data + "flash_picture.png"});
    ASSERT_EQ(made.status, 0) << made.output;

    ProcessResult result =
        folder.run({"-video_app", "null", "-sound_app", "null", "-extern_plugin", SCRIPT_PLUGIN,
                    "-system_script", "bindings/flash.cpp"});
    EXPECT_EQ(result.status, 0) << result.output;
    std::string golden_path = scripts + "flash.golden";
    std::string log = scriptLog(folder);
    if (getenv("VELORIN_UPDATE_GOLDEN"))
        std::ofstream(golden_path, std::ios::binary) << log;
    EXPECT_EQ(log, readFlashText(golden_path));

    ProcessResult compared = runProgram({"compare", "-metric", "AE", data + "flash_picture.png",
                                         folder.path + "data/flash_copy.png", "null:"},
                                        {.errors_too = true});
    EXPECT_EQ(compared.output, "0") << compared.output;
}

using FlashClassCalls = GuiFixture;

// Calls that match no registration, and an array argument that is no array, are refused when
// the program compiles.
TEST_F(FlashClassCalls, CallsWithoutARegistrationAreRefused) {
    const struct {
        const char *body;
        const char *error;
    } cases[] = {
        {"WidgetFlash w = new WidgetFlash(engine.getGui()); return 1;",
         "error: case.cpp:1: ExternClass::get_constructor(): can't find constructor with 1 "
         "arguments\n"},
        {"WidgetFlash w = new WidgetFlash(engine.getGui(), \"none.swf\"); "
         "w.runFunction(\"f\", 1, 2, 3, 4, 5); return 1;",
         "error: case.cpp:1: ExternClass::get_function(): can't find \"runFunction\" function "
         "with 6 arguments in \"class WidgetFlash *\" class\n"},
        {"WidgetFlash w = new WidgetFlash(engine.getGui(), \"none.swf\"); "
         "w.setArray(\"list\", 5); return 1;",
         "error: case.cpp:1: Interpreter::parse_expression_array(): unknown token '5' in \"5\" "
         "expression\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(call(c.body), c.error) << c.body;
}

} // namespace
