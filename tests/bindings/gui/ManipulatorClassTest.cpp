// The script classes of the manipulators over a Gui of the null back end: each setter's range
// for the three kinds, the values of a new manipulator, the projection's aspect against numpy,
// the base that scripts cannot make, class_cast within the family, and setTransform's
// GUI_CHANGED callback through the Gui's frame.

#include "bindings/gui/GuiInterpreter.h"
#include "math/MathConstants.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "tests/bindings/gui/GuiFixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using ManipulatorClasses = GuiFixture;

// Each entry is pasted into script text both as the variable's type and after "new", so it must be
// the exact name of a script class whose constructor takes a Gui.
const char *const MANIPULATOR_KINDS[] = {"WidgetManipulatorTranslator", "WidgetManipulatorRotator",
                                         "WidgetManipulatorScaler"};

// Every row is run for all three kinds with one expected value, so the kinds must agree even on
// getType() and getTypeName().
TEST_F(ManipulatorClasses, SettersKeepTheirRangesAndNewOnesHoldTheDefaults) {
    // The smallest step a manipulator keeps, written by the same formatter as the script results
    // so that the texts compare equal.
    const std::string tiny = BindingsFixture::infoOf(1e-6f);
    const std::string identity = BindingsFixture::infoOf(mat4_identity);
    // The loop puts "m." before set but not before get, so a get entry has to name m itself.
    struct Case {
        const char *set;
        const char *get;
        std::string expected;
    };
    // The mask keeps its low three bits: 15 reads back as 7, and 8 as 0. The color is clamped per
    // component, so 2 becomes 1 and -1 becomes 0. The NaN step matters because a plain "less than
    // the minimum" test is false for NaN and would let it through. Rows that call getType() change
    // nothing, so their getter sees what the constructor left.
    const Case cases[] = {
        {"setMask(15)", "m.getMask()", "int: 7"},
        {"setMask(8)", "m.getMask()", "int: 0"},
        {"setMask(WIDGET_MANIPULATOR_MASK_X | WIDGET_MANIPULATOR_MASK_Z)", "m.getMask()", "int: 5"},
        {"setStep(0.0f)", "m.getStep()", tiny},
        {"setStep(-1.0f)", "m.getStep()", tiny},
        {"setStep(0.0f / 0.0f)", "m.getStep()", tiny},
        {"setStep(0.25f)", "m.getStep()", "float: 0.25"},
        {"setSize(-5)", "m.getSize()", "int: 0"},
        {"setSize(64)", "m.getSize()", "int: 64"},
        {"setColor(vec4(2.0f, -1.0f, 0.5f, 1.0f))", "m.getColor()", "vec4: 1 0 0.5 1"},
        {"setBasis(translate(1.0f, 2.0f, 3.0f))", "m.getBasis()",
         BindingsFixture::infoOf(translate(1.0f, 2.0f, 3.0f))},
        {"setModelview(translate(0.0f, 0.0f, -5.0f))", "m.getModelview()",
         BindingsFixture::infoOf(translate(0.0f, 0.0f, -5.0f))},
        {"setTransform(translate(4.0f, 0.0f, 0.0f))", "m.getTransform()",
         BindingsFixture::infoOf(translate(4.0f, 0.0f, 0.0f))},
        // A new manipulator.
        {"getType()", "m.getMask()", "int: 7"},
        {"getType()", "m.getSize()", "int: 128"},
        {"getType()", "m.getStep()", tiny},
        {"getType()", "m.getColor()", "vec4: 1 1 1 1"},
        {"getType()", "m.getBasis()", identity},
        {"getType()", "m.getTransform()", identity},
        {"getType()", "m.getProjection()", identity},
        {"getType()", "m.getModelview()", identity},
        {"getType()", "m.getType()", "int: 27"},
        {"getType()", "m.getTypeName()", "string: \"WidgetUnknown\""},
    };
    for (const char *kind : MANIPULATOR_KINDS) {
        for (const Case &c : cases) {
            // A fresh manipulator is made for each row, so no setter's effect reaches the next
            // one.
            std::string body = std::string(kind) + " m = new " + kind + "(engine.getGui()); m." +
                               c.set + "; return " + c.get + ";";
            EXPECT_EQ(call(body), c.expected) << kind << "." << c.set << " " << c.get;
        }
    }
}

// The projection's first element takes the Gui's aspect, once per call, as numpy multiplies it;
// a Gui without a width keeps the matrix as given.
TEST_F(ManipulatorClasses, TheProjectionTakesTheGuisAspect) {
    const mat4 p = perspective(60.0f, 1.5f, 0.1f, 100.0f);
    std::ostringstream values;
    // Nine significant digits bring any float back exactly from decimal text; the stream's default
    // of six would hand numpy a slightly different matrix.
    values.precision(9);
    for (float v : p.mat)
        values << v << ' ';
    // The first line printed is the matrix after one call, the second after two. The factors are
    // 900/1600 = 0.5625 and its square 0.31640625, both exact in binary, so only the product is
    // rounded.
    const std::string once =
        python("import sys, numpy as np\n"
               "p = np.array([float(v) for v in sys.argv[1].split()], dtype=np.float32)\n"
               "for k in (1, 2):\n"
               "    q = p.copy(); q[0] = np.float32(q[0] * (np.float32(900) / np.float32(1600)) ** k)\n"
               "    print(' '.join(repr(float(v)) for v in q))\n",
               {values.str()});
    std::istringstream lines(once);
    mat4 expected[2];
    // Extraction skips the newline as it skips spaces, so the numbers fill expected[0] and then
    // expected[1].
    for (mat4 &m : expected) {
        for (float &v : m.mat)
            lines >> v;
    }
    // The first pass sets p and later passes feed the stored projection back in, so the aspect
    // factor compounds with times. The result is copied to r before m is deleted.
    load("mat4 project(Gui g, mat4 p, int times) {\n"
         "    WidgetManipulatorRotator m = new WidgetManipulatorRotator(g);\n"
         "    for(int i = 0; i < times; i++) m.setProjection(i ? m.getProjection() : p);\n"
         "    mat4 r = m.getProjection(); delete m; return r;\n"
         "}\n");
    Interpreter *interpreter = script->getInterpreter();
    // The log is cleared first, so the error check covers this run alone. The string lists the
    // argument types in order: the Gui goes as the pointer itself, the matrix and the count by
    // address.
    auto project = [&](Gui *on, int times) {
        Variable ret;
        log.clear();
        interpreter->runFunction(ret, "project", 3, "Gui,mat4,int", on, &p, &times);
        EXPECT_EQ(log.errors, "");
        return typeInfo(ret);
    };
    gui->setSize(1600, 900);
    EXPECT_EQ(project(gui.get(), 1), BindingsFixture::infoOf(expected[0]));
    EXPECT_EQ(project(gui.get(), 2), BindingsFixture::infoOf(expected[1]));
    // With a width of 0 the ratio of height to width has no value, so the expected matrix is p
    // with its first element untouched.
    gui->setSize(0, 900);
    EXPECT_EQ(project(gui.get(), 1), BindingsFixture::infoOf(p));
}

// In the second body the size set through the base reference is read from the scaler, and the type
// seen through Widget is still 27: 3 * 10 + 27 - 27 = 30. The third shows that a cast down from
// Widget checks the object's real kind.
TEST_F(ManipulatorClasses, TheBaseIsNotMadeAndCastsStayInTheFamily) {
    // A null result accepts any script error, whatever its wording.
    struct Case {
        const char *body;
        const char *result;
    } cases[] = {
        {"WidgetManipulator m = new WidgetManipulator(engine.getGui()); return 1;", nullptr},
        {"WidgetManipulatorScaler s = new WidgetManipulatorScaler(engine.getGui());\n"
         "WidgetManipulator m = class_cast(\"WidgetManipulator\", s); m.setSize(3);\n"
         "Widget w = class_cast(\"Widget\", m); int r = s.getSize() * 10 + w.getType() - 27;\n"
         "delete s; return r;",
         "int: 30"},
        {"WidgetManipulatorScaler s = new WidgetManipulatorScaler(engine.getGui());\n"
         "Widget w = class_cast(\"Widget\", s);\n"
         "WidgetManipulatorRotator r = class_cast(\"WidgetManipulatorRotator\", w); return 1;",
         "error: Variable::setExternClassType(): can't convert Widget to "
         "WidgetManipulatorRotator\n"},
        {"WidgetManipulatorTranslator t = new WidgetManipulatorTranslator(0); return 1;",
         "error: WidgetManipulatorTranslator::WidgetManipulatorTranslator(): gui is NULL\n"},
    };
    for (const Case &c : cases) {
        std::string result = call(c.body);
        // The null case is split off first because a std::string must not be compared with a null
        // pointer. Searching backwards from position 0 can match only at the start of the text.
        if (c.result == nullptr)
            EXPECT_EQ(result.rfind("error: ", 0), 0u) << result;
        else
            EXPECT_EQ(result, c.result) << c.body;
    }
}

// setTransform runs GUI_CHANGED as runCallback does: queued once for the next update, also for
// the same matrix, and never while the manipulator is disabled.
TEST_F(ManipulatorClasses, SetTransformRunsTheChangedCallbackWhileEnabled) {
    // The manipulator is a script global, so the functions run one after another below all work on
    // the object init made.
    load("WidgetManipulatorTranslator m;\n"
         "void changed() { log.message(\"changed %d\\n\", m.getType()); }\n"
         "int init() { m = new WidgetManipulatorTranslator(engine.getGui());\n"
         "    m.setCallback(GUI_CHANGED, \"changed\"); engine.gui.addChild(m); return 1; }\n"
         "void twice() { m.setTransform(translate(1.0f, 0.0f, 0.0f));\n"
         "    m.setTransform(m.getTransform()); }\n"
         "void disable() { m.setEnabled(0); m.setTransform(translate(2.0f, 0.0f, 0.0f)); }\n"
         "int update() { return 1; }\n"
         "int shutdown() { delete m; return 1; }\n");
    Interpreter *interpreter = script->getInterpreter();
    Variable ret;
    interpreter->runFunction(ret, "init");
    // Setting the callback and adding the child must not queue a call by themselves.
    EXPECT_EQ(frame(*script), "");
    interpreter->runFunction(ret, "twice");
    // Two setTransform calls, the second with an unchanged matrix, leave a single message.
    EXPECT_EQ(frame(*script), "changed 27\n");
    // A further frame stays silent, since the queued call was used up by the one before.
    EXPECT_EQ(frame(*script), "");
    // The matrix differs from the stored one here, so the silence that follows comes from the
    // disabled state and not from an unchanged value.
    interpreter->runFunction(ret, "disable");
    EXPECT_EQ(frame(*script), "");
    interpreter->runFunction(ret, "shutdown");
}

} // namespace
