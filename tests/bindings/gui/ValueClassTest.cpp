// The script classes of the value widgets, the text editors and the standard dialogs over a Gui
// of the null back end: what each answers new and after its setters, edit text line numbers
// refused, attachments written by the format's one conversion (against Python's % operator) and
// read back from edit lines (against a Python model), refused formats and numbers past the int
// range, the editors' code-point positions against Python's str slicing, the colour dialog's
// gamma table and colour texts against Python, its events, the file dialog in a tree the test
// makes (Python's os.path), and the image dialog against ImageMagick's pixels.

#include "gui/WidgetComboBox.h"
#include "gui/WidgetDialogColor.h"
#include "gui/WidgetDialogFile.h"
#include "gui/WidgetDialogImage.h"
#include "gui/WidgetEditText.h"
#include "gui/WidgetTabBox.h"
#include "image/Image.h"
#include "tests/bindings/gui/GuiFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ValueClasses = GuiFixture;

// Each case makes its widget w from "G" (the engine's Gui), reads the values listed and deletes
// what it made; the values join with "|".
TEST_F(ValueClasses, NewAndSetTheyAnswerAsDocumented) {
    // Some rows show how setters act on one another. setMinValue(50) leaves a slider's value of 10
    // alone until the next setValue. A scroll stops at object size less frame size, so 95 becomes
    // 100 - 10 = 90, and a frame of 200 raises the object size to 200, which leaves 0 as the one
    // position. The row with low packs two reads into one number: cursor 0 * 10 plus selection -1
    // is -1, so moving the cursor has dropped the mark. Where a value is read before a later
    // setter, the script keeps it in a variable.
    const GuiReadCase cases[] = {
        {"WidgetSpacer w = new WidgetSpacer(G); w.setOrientation(7); int first = 0;",
         {"w.getOrientation()", "w.getType()", "w.getTypeName()"},
         "7|21|WidgetSpacer"},
        {"WidgetSlider w = new WidgetSlider(G);",
         {"w.getMinValue()", "w.getMaxValue()", "w.getValue()", "w.getType()"},
         "0|100|0|22"},
        {"WidgetSlider w = new WidgetSlider(G); w.setValue(150); int high = w.getValue();"
         "w.setMinValue(100); w.setMaxValue(0); w.setValue(150); int over = w.getValue();"
         "w.setValue(-5); int under = w.getValue(); w.setOrientation(5);",
         {"high", "over", "under", "w.getOrientation()"},
         "100|100|0|5"},
        {"WidgetSlider w = new WidgetSlider(G, 0, 100, 10); w.setMinValue(50);",
         {"w.getValue()", "w.getMinValue()"},
         "10|50"},
        {"WidgetScroll w = new WidgetScroll(G);",
         {"w.getObjectSize()", "w.getFrameSize()", "w.getStepSize()", "w.getValue()",
          "w.getType()"},
         "100|10|1|0|23"},
        {"WidgetScroll w = new WidgetScroll(G); w.setValue(95); int top = w.getValue();"
         "w.setFrameSize(200); w.setValue(5); w.setStepSize(0);",
         {"top", "w.getObjectSize()", "w.getValue()", "w.getStepSize()"},
         "90|200|0|1"},
        {"WidgetScroll w = new WidgetScroll(G, 50, 20, 3, 40); w.setValue(-3);",
         {"w.getValue()", "w.getObjectSize()", "w.getStepSize()"},
         "0|50|3"},
        {"WidgetSpinBox w = new WidgetSpinBox(G, 10, -10, 3); int given = w.getValue();"
         "w.setValue(20);",
         {"given", "w.getValue()", "w.getType()"},
         "3|10|24"},
        // editors
        {"WidgetEditLine w = new WidgetEditLine(G);",
         {"w.getText()", "w.getCursor()", "w.getSelection()", "w.getCapacity()", "w.getType()"},
         "|0|-1|1024|25"},
        {"WidgetEditLine w = new WidgetEditLine(G); w.setText(\"a\\nb\");",
         {"w.getText()", "w.getCursor()"},
         "ab|2"},
        {"WidgetEditLine w = new WidgetEditLine(G); w.setCapacity(3); w.setText(\"abcdef\");",
         {"w.getCursor()", "w.getCapacity()"},
         "3|3"},
        {"WidgetEditLine w = new WidgetEditLine(G, \"abcde\"); w.setSelection(2);"
         "w.setCursor(-5); int low = w.getCursor() * 10 + w.getSelection(); w.setSelection(2);"
         "w.setCursor(99);",
         {"low", "w.getCursor()", "w.getSelection()"},
         "-1|5|-1"},
        {"WidgetEditLine w = new WidgetEditLine(G, \"abcde\"); w.setCursor(1);"
         "w.setSelection(4); string picked = w.getSelectionText(); w.clearSelectionText();",
         {"picked", "w.getText()", "w.getCursor()", "w.getSelection()"},
         "bcd|ae|1|-1"},
        {"WidgetEditText w = new WidgetEditText(G);",
         {"w.getNumLines()", "w.getText()", "w.getCursorPosition()", "w.getCursorLine()",
          "w.getType()"},
         "1||0|0|26"},
        {"WidgetEditText w = new WidgetEditText(G, \"ab\\ncd\"); int lines = w.getNumLines();"
         "string second = w.getLineText(1); int added = w.addLine(\"ef\");",
         {"lines", "second", "added", "w.getText()"},
         "2|cd|2|ab\\ncd\\nef"},
        {"WidgetEditText w = new WidgetEditText(G, \"abc\\ndef\"); w.setCursor(1, 0);"
         "w.setSelection(2, 1); string picked = w.getSelectionText(); w.clearSelectionText();",
         {"picked", "w.getNumLines()", "w.getText()", "w.getCursorPosition()", "w.getCursorLine()"},
         "bc\\nde|1|af|1|0"},
        {"WidgetEditText w = new WidgetEditText(G, \"only\"); w.removeLine(0);"
         "w.setText(\"x\\r\\ny\\n\");",
         {"w.getNumLines()", "w.getLineText(1)", "w.getLineText(2)", "w.getText()"},
         "3|y||x\\ny\\n"},
        {"WidgetEditText w = new WidgetEditText(G); vec4 red = vec4(1.0f, 0.0f, 0.0f, 1.0f);"
         "w.setTokensColor(\"if,,else,,,for\\\\,x\", red); vec4 base = G.getDefaultColor();",
         {"w.getTokenColor(\"if\") == red", "w.getTokenColor(\"else\") == red",
          "w.getTokenColor(\"for,x\") == red", "w.getTokenColor(\"for\") == base",
          "w.getTokenColor(\"\") == base", "w.getTokenColor(0) == base"},
         "1|1|1|1|1|1"},
        // dialogs
        {"WidgetDialogMessage w = new WidgetDialogMessage(G);",
         {"w.getText()", "w.getMessageText()", "w.getType()", "w.getTypeName()"},
         "Message Dialog||9|WidgetDialog"},
        {"WidgetDialogMessage w = new WidgetDialogMessage(G, \"hello\"); w.setMessageHidden(1);"
         "WidgetButton ok = w.getOkButton();",
         {"w.getText()", "w.getMessageText()", "w.isMessageHidden()", "ok.isHidden()"},
         "hello|hello|1|0"},
        {"WidgetDialogFile w = new WidgetDialogFile(G); w.setFilter(\"png.jpg\");",
         {"w.getText()", "w.getFilter()"},
         "File Dialog|png.jpg"},
        {"WidgetDialogColor w = new WidgetDialogColor(G);",
         {"w.getText()", "w.getGamma()", "w.getColor()", "w.getWebColor()"},
         "Color Dialog|1|0 0 0 1|000000"},
        {"WidgetDialogColor w = new WidgetDialogColor(G); w.setWebColor(\"ff8000\");"
         "string plain = w.getWebColor(); vec4 c = w.getColor(); w.setWebColor(\"#ff800080\");"
         "vec4 d = w.getColor();",
         {"plain", "c == vec4(1.0f, 128.0f / 255.0f, 0.0f, 1.0f)", "w.getWebColor()",
          "d.w == 128.0f / 255.0f"},
         "ff8000|1|ff800080|1"},
        {"WidgetDialogImage w = new WidgetDialogImage(G); Image i = w.getImage();",
         {"w.getText()", "w.getTexture()", "i.isLoaded()"},
         "Image Dialog||0"},
    };
    for (const GuiReadCase &c : cases)
        expectReads(c);
}

TEST_F(ValueClasses, EditTextLineNumbersOutsideItsLinesAreRefused) {
    const std::string make = "WidgetEditText t = new WidgetEditText(engine.getGui(), \"a\\nb\");";
    // The left text is spliced into the script after the construction, so it may hold several
    // statements as long as the last one is the refused call. The right text is the whole message,
    // with the line number as it was given.
    const std::pair<const char *, const char *> cases[] = {
        {"t.removeLine(2)", "WidgetEditText::removeLine(): bad line 2\n"},
        {"t.getLineText(-1)", "WidgetEditText::getLineText(): bad line -1\n"},
        {"t.setLineText(5, \"x\")", "WidgetEditText::setLineText(): bad line 5\n"},
        {"t.removeLine(1); t.getLineText(1)", "WidgetEditText::getLineText(): bad line 1\n"},
    };
    for (const auto &[statement, error] : cases) {
        // A refused call has to surface as an error in place of the function's result. If the call
        // went through, the function would go on to return 1 and the comparison would fail.
        EXPECT_EQ(call(make + statement + "; delete t; return 1;"), std::string("error: ") + error)
            << statement;
        // A case that ends in an error does not reach its own delete and return, so the script is
        // cleared before the next one is built.
        script->clear();
    }
}

/* Attachments as a table: a slider's or spin box's value written into an attached label or
 * edit line by the format's one conversion (an int conversion gets the number truncated and
 * saturated, a floating one the double, 10^(v/m) with GUI_ATTACH_LOG10) equals Python's
 * format % value; a refused format logs and "%d" stands. Then texts set on an attached edit line
 * reach the slider or spin box as Python's model of the line's reading (a decimal number,
 * nothing else, times the multiplier, truncated and saturated, NaN 0) and its range rules.
 */
TEST_F(ValueClasses, AttachmentsWriteAndReadValuesAsPythonFormatsThem) {
    // One attachment to write: spin picks the spin box over the slider as owner, and to_line picks
    // the edit line over the label as target. Bit 1 of flags asks for the power of ten, which the
    // model applies to the slider and not to the spin box.
    struct Written {
        int spin, value, multiplier, flags;
        const char *format;
        int to_line;
    };
    // Traced rows: 9 with multiplier 2 is 4.5 and "%d" writes 4, while -9 writes -4, since
    // truncation goes towards zero. 255 with multiplier 4 is 63.75, so "%X" writes 3F. Value 3
    // with flag 1 is 10^3 and "%g" writes 1000. Value 20 with flag 1 is 10^20, past the int range,
    // so "%d" writes 2147483647. "%%%d%%" with 12 writes %12%, because a doubled percent sign is
    // not a conversion.
    const Written written[] = {
        {0, 42, 1, 0, "%d", 0},     {0, 42, 1, 0, "%5.2f", 1},  {0, -7, 2, 0, "%g", 0},
        {1, 7, 2, 0, "%g", 1},      {0, 3, 1, 1, "%g", 0},      {0, 20, 1, 1, "%d", 0},
        {0, -20, 2, 1, "%.3e", 1},  {1, 255, 1, 0, "%x", 1},    {1, 255, 4, 0, "%X", 1},
        {0, 9, 2, 0, "%d", 1},      {0, -9, 2, 0, "%i", 0},     {1, 100, 3, 0, "%+.4f", 1},
        {0, 12, 1, 0, "%%%d%%", 0}, {1, 8, 1, 0, "%o", 1},      {0, 5, 1, 0, "%#08.3f", 0},
        {0, 77, 1, 0, "%s", 0},     {1, 78, 1, 0, "%n", 1},     {0, 79, 1, 0, "%d%d", 1},
        {0, 80, 1, 0, "abc", 0},    {0, 81, 2, 0, "%10.2G", 0}, {1, 82, 1, 0, "%E", 1},
    };
    std::string input;
    for (const Written &w : written) {
        // The Python side cuts a row on white space into exactly five fields, so a format added to
        // the table must not contain a space. to_line is left out because the expected text is the
        // same for a label and an edit line.
        input += std::to_string(w.spin) + " " + std::to_string(w.value) + " " +
                 std::to_string(w.multiplier) + " " + std::to_string(w.flags) + " " + w.format +
                 "\n";
    }
    // The model collects the conversion letters of the format, drops the "%" of "%%" and wants
    // exactly one left from the accepted set; otherwise it falls back to "%d". With multiplier 1
    // the value stays an int and is not divided. An integer conversion then truncates and clamps
    // to -2^31 .. 2^31 - 1, in that order, and a floating one takes the value as a float.
    const std::string writing = R"PY(
import re, sys
for line in sys.stdin:
    spin, value, m, flags, fmt = line.split()
    spin, value, m, flags = int(spin), int(value), int(m), int(flags)
    convs = re.findall(r"%[-+ #0]*\d{0,3}(?:\.\d{0,3})?([a-zA-Z%])", fmt)
    letters = [c for c in convs if c != "%"]
    if len(letters) != 1 or letters[0] not in "diuoxXfFeEgGaA":
        fmt, letters = "%d", ["d"]
    x = 10 ** (value / m) if flags & 1 and not spin else value if m == 1 else value / m
    if letters[0] in "diuoxX":
        x = max(-2**31, min(2**31 - 1, int(x)))
    else:
        x = float(x)
    print(fmt.replace("u", "d") % x)
)PY";
    // One Python process answers the whole table, a line of output for a line of input. The loop
    // that checks the results must therefore walk the table in the same order.
    ProcessResult oracle = runProgram({"/usr/bin/python3", "-c", writing}, {.input = input});
    ASSERT_EQ(oracle.status, 0) << oracle.output;
    std::istringstream lines(oracle.output);
    // The attachment is made before the value is set, so it is the change of value that writes the
    // text. The range -1000 .. 1000 is wider than the values in the table, so the owner's own
    // clamping does not alter them. All four widgets are made and deleted in a call, whichever
    // pair is used.
    load(R"(
string attach(int spin, int value, int m, int flags, string format, int toLine) {
	Gui G = engine.getGui();
	WidgetSlider slider = new WidgetSlider(G, -1000, 1000, 0);
	WidgetSpinBox box = new WidgetSpinBox(G, -1000, 1000, 0);
	WidgetLabel label = new WidgetLabel(G);
	WidgetEditLine line = new WidgetEditLine(G);
	Widget owner = slider;
	if(spin) owner = box;
	Widget target = label;
	if(toLine) target = line;
	owner.addAttach(target, format, m, flags);
	if(spin) box.setValue(value);
	else slider.setValue(value);
	string r = label.getText();
	if(toLine) r = line.getText();
	delete slider; delete box; delete label; delete line;
	return r;
}
)");
    Interpreter *interpreter = script->getInterpreter();
    for (const Written &w : written) {
        std::string expected;
        // The expected line is taken before the script runs, one for each row, which keeps the
        // output in step with the table.
        std::getline(lines, expected);
        SCOPED_TRACE(w.format);
        Variable ret, args[6];
        args[0].setInt(w.spin), args[1].setInt(w.value), args[2].setInt(w.multiplier);
        args[3].setInt(w.flags), args[4].setString(w.format), args[5].setInt(w.to_line);
        // With the log emptied here, the errors compared below belong to this row alone.
        log.clear();
        interpreter->runFunction(ret, "attach", 6, "*,*,*,*,*,*", &args[0], &args[1], &args[2],
                                 &args[3], &args[4], &args[5]);
        // typeInfo gives the type as well as the text, so a result that is not a string fails here
        // too.
        EXPECT_EQ(typeInfo(ret), "string: \"" + expected + "\"");
        const std::string format = w.format;
        // These are the rows where the model falls back to "%d": a letter outside the accepted set
        // for "%s" and "%n", two conversions in "%d%d" and none in "abc". A new refused format
        // must be added here as well as to the table. The other rows must log nothing.
        const bool refused =
            format == "%s" || format == "%n" || format == "%d%d" || format == "abc";
        EXPECT_EQ(log.errors,
                  refused ? "Widget::addAttach(): bad format \"" + format + "\", \"%d\" is used\n"
                          : "");
    }

    // One text to read back through an attached edit line. In the model, bit 1 of flags takes the
    // logarithm for the slider, bit 2 lets a low number move the minimum down and bit 4 lets a
    // high one move the maximum up.
    struct Read {
        int spin;
        const char *text;
        int multiplier, flags;
    };
    // Traced rows: "42.7" sets 42 and the line keeps its text, because 42 is in range. "-3.5"
    // times 2 is -7. "200" without flags is cut to 100 and the line is rewritten as 100, but with
    // flag 4 the maximum becomes 200 and the text stays. "0.5" with multiplier 10 and flag 1 is
    // -0.301 * 10, so -3. "nan" has no digits and reads as 0. "1e400" is infinite, and times a
    // multiplier of 0 it is not a number, which becomes 0.
    const Read read[] = {
        {0, "42", 1, 0},    {0, "42.7", 1, 0}, {1, "-3.5", 2, 0},    {0, "1e30", 1, 0},
        {1, "-1e30", 1, 0}, {0, "nan", 1, 0},  {0, "abc", 1, 0},     {0, "1e400", 0, 0},
        {0, "200", 1, 4},   {0, "200", 1, 0},  {1, "-90", 1, 2},     {1, "-90", 1, 0},
        {0, "1000", 1, 1},  {0, "0.5", 10, 1}, {1, "  +12e1", 1, 0}, {0, "7", 3, 4},
    };
    input.clear();
    for (const Read &r : read) {
        // The fields are joined by tabs, because the text "  +12e1" begins with blanks that have
        // to reach the model unchanged.
        input += std::to_string(r.spin) + "\t" + r.text + "\t" + std::to_string(r.multiplier) +
                 "\t" + std::to_string(r.flags) + "\n";
    }
    // atod here takes the longest decimal prefix, and missing digits count as zero. A spin box's
    // number is rounded to single precision before the multiplication. The logarithm is taken of
    // at least 1e-6, so zero and negative numbers give -6 times the multiplier. The line's text is
    // replaced only when clamping changed the number, and then by the clamped value divided by the
    // multiplier.
    const std::string reading = R"PY(
import math, re, sys
import numpy
def atod(s):
    m = re.match(r"\s*([-+]?)(\d*)(?:\.(\d*))?(?:[eE]([-+]?\d*))?", s)
    sign, whole, frac, exp = m.groups()
    v = float((whole or "0") + "." + (frac or "0"))
    if exp not in (None, "", "-", "+"):
        e = int(exp)
        v = v * 10.0 ** e if abs(e) < 400 else (math.inf if e > 0 and v else 0.0) * 1
    return -v if sign == "-" else v
def to_int(x):
    return 0 if math.isnan(x) else int(max(-2**31, min(2**31 - 1, math.trunc(x) if math.isfinite(x) else x)))
for line in sys.stdin:
    spin, text, m, flags = line.rstrip("\n").split("\t")
    spin, m, flags = int(spin), int(m), int(flags)
    v = atod(text)
    if spin:
        v = float(numpy.float32(v))
    elif flags & 1:
        v = math.log10(max(v, 1e-6))
    n = to_int(v * m)
    low, high, value, shown = -50, 100, 0, text
    if n < low and flags & 2:
        low = n
    if n > high and flags & 4:
        high = n
    value = max(low, min(high, n))
    if value != n:
        shown = "%d" % (value if m == 1 else math.trunc(value / m))
    print(low, high, value, shown)
)PY";
    oracle = runProgram({"/usr/bin/python3", "-c", reading}, {.input = input});
    ASSERT_EQ(oracle.status, 0) << oracle.output;
    std::istringstream models(oracle.output);
    // Here the edit line owns the attachment and the slider or spin box is its target. The target
    // is attached before setText, so that setting the text carries the number over. The range -50
    // .. 100 is also written into the model as low and high, and the two must change together. The
    // result is joined with single blanks, as Python's print joins its words.
    load(R"(
string back(int spin, string text, int m, int flags) {
	Gui G = engine.getGui();
	WidgetSlider slider = new WidgetSlider(G, -50, 100, 0);
	WidgetSpinBox box = new WidgetSpinBox(G, -50, 100, 0);
	WidgetEditLine line = new WidgetEditLine(G);
	Widget target = slider;
	if(spin) target = box;
	line.addAttach(target, "%d", m, flags);
	line.setText(text);
	string r = "" + slider.getMinValue() + " " + slider.getMaxValue() + " " + slider.getValue();
	if(spin) r = "" + box.getMinValue() + " " + box.getMaxValue() + " " + box.getValue();
	r += " " + line.getText();
	delete slider; delete box; delete line;
	return r;
}
)");
    for (const Read &r : read) {
        std::string expected;
        std::getline(models, expected);
        SCOPED_TRACE(r.text);
        Variable ret, args[4];
        args[0].setInt(r.spin), args[1].setString(r.text), args[2].setInt(r.multiplier);
        args[3].setInt(r.flags);
        log.clear();
        interpreter->runFunction(ret, "back", 4, "*,*,*,*", &args[0], &args[1], &args[2], &args[3]);
        // The log is added to the failure message, not compared, so a message logged while reading
        // a text does not fail the row by itself.
        EXPECT_EQ(typeInfo(ret), "string: \"" + expected + "\"") << log.errors;
    }
}

/* The colour dialog: the gamma table for g in {0.45, 1, 2.2} equals Python's
 * min(255, max(0, int((i / 255) ** g * 255))); hexadecimal colours set are written back as
 * Python's "%02x" texts (alpha only when not 255); palettes set in part are the given entries,
 * then the defaults (a trailing ";" adds nothing); GUI_CHANGED runs for setColor, setWebColor and
 * setGamma (raised during the call, the script's function run at the next frame), not for
 * setPaletteColors.
 */
TEST_F(ValueClasses, ColorDialogTablesAndTextsAreAsPythonWritesThem) {
    // This one dialog serves the gamma and the web colour checks, so what an earlier round set is
    // still there when the next begins.
    WidgetDialogColor dialog(gui.get());
    load("void gamma(WidgetDialogColor d, float g) { d.setGamma(g); }\n"
         "string web(WidgetDialogColor d, string text) { d.setWebColor(text);"
         " return d.getWebColor(); }\n"
         "string palette(WidgetDialogColor d, string text) { d.setPaletteColors(text);"
         " return d.getPaletteColors(); }\n");
    Interpreter *interpreter = script->getInterpreter();
    // The gammas are kept as texts so that the same digits go to std::stof here and to Python's
    // float.
    for (const char *g : {"0.45", "1", "2.2"}) {
        float value = std::stof(g);
        Variable ret;
        interpreter->runFunction(ret, "gamma", 2, "WidgetDialogColor,float", &dialog, &value);
        std::string table;
        // The table has one entry for each byte value. With gamma 2.2, entry 128 is (128 / 255) ^
        // 2.2 * 255, about 55.98, and the table must hold 55: the product is truncated, not
        // rounded.
        for (int i = 0; i < 256; i++)
            table += std::to_string(dialog.getGammaTable()[i]) + " ";
        // The loop leaves a blank after the last entry too, so the Python text ends with one, and
        // the added newline matches the one print writes.
        EXPECT_EQ(table + "\n",
                  python("import sys\ng = float(sys.argv[1])\nprint(' '.join(str(min(255, "
                         "max(0, int((i / 255) ** g * 255)))) for i in range(256)) + ' ')",
                         {g}))
            << g;
    }
    // The texts mix a leading "#", capital digits and an alpha pair; the answers have no "#" and
    // small letters, so "7F7f01" comes back as 7f7f01. That text follows one with alpha 0 on the
    // same dialog, and its six-digit answer shows that a colour without an alpha pair sets alpha
    // back to 255.
    const std::vector<std::string> colors = {"ff8000", "#0a0b0c", "ffffff80", "#00000000",
                                             "7F7f01"};
    const std::string hex = R"PY(
import sys
for text in sys.argv[1:]:
    t = text.lstrip("#")
    v = [int(t[i:i + 2], 16) for i in range(0, len(t), 2)]
    print("%02x%02x%02x" % tuple(v[:3]) + ("%02x" % v[3] if len(v) == 4 and v[3] != 255 else ""))
)PY";
    std::istringstream webs(python(hex, colors));
    for (const std::string &color : colors) {
        std::string expected;
        std::getline(webs, expected);
        Variable ret;
        interpreter->runFunction(ret, "web", 2, "WidgetDialogColor,string", &dialog, color.c_str());
        EXPECT_EQ(typeInfo(ret), "string: \"" + expected + "\"") << color;
    }
    // The model starts from the sixteen defaults and overwrites them from the front. Empty pieces
    // are dropped and pieces past the sixteenth ignored. An entry is written with "#" and a
    // closing ";", and its alpha pair appears only when it is not 255. So "405060;#70809000" gives
    // "#405060;#70809000;" and goes on with the third default, "#008000;".
    const std::string palettes = R"PY(
import sys
defaults = [(0, 0, 0), (0, 0, 128), (0, 128, 0), (0, 128, 128), (128, 0, 0), (128, 0, 128),
            (128, 128, 0), (192, 192, 192), (128, 128, 128), (0, 0, 255), (0, 255, 0),
            (0, 255, 255), (255, 0, 0), (255, 0, 255), (255, 255, 0), (255, 255, 255)]
for text in sys.argv[1:]:
    entries = [(*c, 255) for c in defaults]
    pieces = [p for p in text.split(";") if p][:16]
    for i, p in enumerate(pieces):
        t = p.lstrip("#")
        v = [int(t[k:k + 2], 16) for k in range(0, len(t), 2)]
        entries[i] = tuple(v) if len(v) == 4 else (*v, 255)
    print("".join("#%02x%02x%02x;" % e[:3] if e[3] == 255 else "#%02x%02x%02x%02x;" % e
                  for e in entries))
)PY";
    // The empty text must give back the sixteen defaults. The last one has no closing ";", and its
    // entry must count all the same.
    const std::vector<std::string> given = {"", "#102030;", "405060;#70809000", "a1b2c3"};
    std::istringstream lists(python(palettes, given));
    for (const std::string &text : given) {
        // A new dialog is made for each text, because the entries after the given ones are
        // expected to be a new dialog's defaults and not what the previous text left.
        WidgetDialogColor fresh(gui.get());
        std::string expected;
        std::getline(lists, expected);
        Variable ret;
        log.clear();
        interpreter->runFunction(ret, "palette", 2, "WidgetDialogColor,string", &fresh,
                                 text.c_str());
        EXPECT_EQ(typeInfo(ret), "string: \"" + expected + "\"") << text;
        EXPECT_EQ(log.errors, "") << text;
    }

    // The dialog and the step counter are globals, so they live on between calls of next, which
    // does one thing at a time. The callback logs the colour at the moment it runs. This tells the
    // events apart: the one after setGamma repeats 00ff00, since the colour has not changed.
    load(R"(
WidgetDialogColor d;
int step = 0;
void changed() { log.message("changed %s\n", d.getWebColor()); }
void next() {
	step++;
	if(step == 1) { d = new WidgetDialogColor(engine.getGui()); d.setCallback(GUI_CHANGED, "changed"); }
	if(step == 2) d.setColor(vec4(1.0f, 0.0f, 0.0f, 1.0f));
	if(step == 3) d.setWebColor("00ff00");
	if(step == 4) d.setGamma(2.0f);
	if(step == 5) d.setPaletteColors("#123456;");
	if(step == 6) delete d;
}
int update() { return 1; }
)");
    // The first frame delivers the refresh the dialog's construction raised.
    const char *const events[] = {
        "changed 000000\n", "changed ff0000\n", "changed 00ff00\n", "changed 00ff00\n", "", ""};
    // Round n of this loop is step n in the script, so the list needs one entry for each step. The
    // last two are empty: the fifth step sets the palette and the sixth deletes the dialog.
    for (const char *text : events) {
        Variable ret;
        interpreter->runFunction(ret, "next");
        EXPECT_EQ(frame(*script), text);
    }
}

/* The file dialog in a tree the test makes: setPath keeps the deepest directory of the path
 * that exists (Python's os.path, walking up), what getTabs gives restores on another dialog the
 * same tabs and the same current one, a single name opens the working directory, and setFilter
 * lists its extensions after "All extensions" with or without the first point.
 */
TEST_F(ValueClasses, FileDialogPathsTabsAndFiltersFollowTheTree) {
    namespace fs = std::filesystem;
    // The paths are compared as plain texts, so the folder is resolved first and no symbolic link
    // is left in it. canonical throws when the folder does not exist. The closing slash lets the
    // names below be appended directly.
    const std::string tree = fs::canonical(folder).string() + "/tree/";
    fs::create_directories(tree + "a/b");
    fs::create_directories(tree + "c");
    // The stream is a temporary that is closed at the end of the statement, so the file is on the
    // disk before a dialog looks for it. The content is one letter even for the .png names, since
    // this test works with names and not with pictures.
    for (const char *file : {"a/file.txt", "a/b/picture.png", "c/other.png"})
        std::ofstream(tree + file) << "x";
    // The missing parts lie at different depths: "a/b/missing/deeper/" must fall back two levels
    // to a/b/. In "a/file.txt/x/" a plain file stands where a directory is needed, so the answer
    // is a/. "none/" falls back to the tree itself, and "/" is where the walk has to end.
    const std::vector<std::string> paths = {tree + "a/b/",
                                            tree + "a/b/missing/deeper/",
                                            tree + "a/file.txt/x/",
                                            tree + "none/",
                                            tree + "c/",
                                            "/"};
    // The first dirname only takes off the closing slash, so a path that exists is kept whole. The
    // loop stops at "/" because dirname of "/" is "/" again. Stripping the slash and adding it
    // back gives exactly one at the end, for the root as well.
    const std::string walk = R"PY(
import os, sys
for path in sys.argv[1:]:
    p = os.path.dirname(path)
    while p != "/" and not os.path.isdir(p):
        p = os.path.dirname(p)
    print(p.rstrip("/") + "/")
)PY";
    std::istringstream expected(python(walk, paths));
    load("string path(WidgetDialogFile d, string p) { d.setPath(p); return d.getPath(); }\n"
         "string tabs(WidgetDialogFile d, string t) { d.setTabs(t); return d.getTabs(); }\n"
         "string file(WidgetDialogFile d) { return d.getFile(); }\n"
         "void filter(WidgetDialogFile d, string f) { d.setFilter(f); }\n");
    Interpreter *interpreter = script->getInterpreter();
    WidgetDialogFile dialog(gui.get()), other(gui.get());
    for (const std::string &path : paths) {
        std::string deepest;
        std::getline(expected, deepest);
        Variable ret;
        interpreter->runFunction(ret, "path", 2, "WidgetDialogFile,string", &dialog, path.c_str());
        EXPECT_EQ(typeInfo(ret), "string: \"" + deepest + "\"") << path;
    }
    // The answer keeps typeInfo's wrapping, with the type in front and the quotes around the text,
    // so it can be compared directly but must be unwrapped before it is given to setTabs.
    auto tabsOf = [&](WidgetDialogFile *d, const std::string &text) {
        Variable ret;
        interpreter->runFunction(ret, "tabs", 2, "WidgetDialogFile,string", d, text.c_str());
        return typeInfo(ret);
    };
    // The list names the tabs in order and then the current one once more. Four names thus make
    // three tabs, and the last name, c/other.png, selects the second of them, number 1.
    const std::string files = tree + "a/file.txt;" + tree + "c/other.png;" + tree +
                              "a/b/picture.png;" + tree + "c/other.png";
    const std::string given = tabsOf(&dialog, files);
    EXPECT_EQ(given, "string: \"" + files + "\"");
    // The wrapping is the nine characters of the type, colon, blank and opening quote, and one
    // closing quote. That is why the text starts at 9 and is ten shorter than the whole.
    const std::string text = given.substr(9, given.size() - 10);
    // The other dialog has been given nothing but this text, so equal answers show that the text
    // alone carries the tabs and the choice among them.
    EXPECT_EQ(tabsOf(&other, text), given);
    EXPECT_EQ(other.getTabBox()->getNumTabs(), 3);
    EXPECT_EQ(other.getTabBox()->getCurrentTab(), 1);
    Variable ret;
    interpreter->runFunction(ret, "file", 1, "WidgetDialogFile", &other);
    EXPECT_EQ(typeInfo(ret), "string: \"" + tree + "c/other.png\"");
    // One name alone: one tab in the working directory.
    const std::string here = fs::current_path().string() + "/";
    // By the rule that the last name is the current one, a lone name has no tabs before it. The
    // three tabs of the earlier list must be gone, and the path must be the working directory and
    // not the a/ of the name.
    tabsOf(&other, tree + "a/file.txt");
    EXPECT_EQ(other.getTabBox()->getNumTabs(), 1);
    EXPECT_EQ(std::string(other.getPath()), here);

    // The pieces between the points are the extensions and empty pieces are skipped, so
    // "..png..jpg." lists the same two as "png.jpg". getFilter still answers the text exactly as
    // it was given.
    for (const char *text : {".png.jpg", "png.jpg", "..png..jpg."}) {
        interpreter->runFunction(ret, "filter", 2, "WidgetDialogFile,string", &dialog, text);
        WidgetComboBox *combo = dialog.getFilterComboBox();
        std::vector<std::string> items;
        // The same dialog takes all three filters, so finding three items in each round also shows
        // that setFilter replaces the list and does not add to it.
        for (int i = 0; i < combo->getNumItems(); i++)
            items.push_back(combo->getItemText(i));
        EXPECT_EQ(items, (std::vector<std::string>{"All extensions", "*.png", "*.jpg"})) << text;
        EXPECT_STREQ(dialog.getFilter(), text);
    }
}

/* The image dialog: a PNG that ImageMagick writes gives getImage the pixels ImageMagick lists
 * (the script's Image is the dialog's own); a file that does not load logs, empties the name
 * and leaves an empty image; setImage refuses a null Image.
 */
TEST_F(ValueClasses, ImageDialogShowsTheFilesPixels) {
    // The picture is small but not symmetric: the background is half transparent and a single
    // point of another colour sits in the last column of the last row. Swapped axes, flipped rows
    // or a lost alpha channel would therefore show up. The PNG32: prefix makes ImageMagick write
    // four channels.
    const std::string file = folder + "dialog.png";
    ProcessResult made = runProgram({"convert", "-size", "3x2", "xc:#20406080", "-fill", "#f0e0d0",
                                     "-draw", "point 2,1", "PNG32:" + file});
    ASSERT_EQ(made.status, 0) << made.output;
    // ImageMagick reads its own file back and lists the pixels as text with 8 bits for a channel,
    // so the comparison is with the stored file and not with the colours asked for above.
    ProcessResult listed = runProgram({"convert", file, "-depth", "8", "txt:-"});
    ASSERT_EQ(listed.status, 0) << listed.output;
    // The null Image is passed as 0 inside the script, so the check is reached by the way a script
    // would take.
    load("Image shown(WidgetDialogImage d, string name) { d.setTexture(name);"
         " return d.getImage(); }\n"
         "string named(WidgetDialogImage d) { return d.getTexture(); }\n"
         "int refused(WidgetDialogImage d) { d.setImage(0); return 1; }\n");
    WidgetDialogImage dialog(gui.get());
    Interpreter *interpreter = script->getInterpreter();
    Variable ret;
    interpreter->runFunction(ret, "shown", 2, "WidgetDialogImage,string", &dialog, file.c_str());
    const Image &image = dialog.getImage();
    // Width 3 and height 2 pack into 32. The test stops here when the size is wrong, because
    // comparing pixels would then mean nothing.
    ASSERT_EQ(image.getWidth() * 10 + image.getHeight(), 32);
    // Six is 3 * 2, the number of pixels in the picture, so a listing with fewer pixels does not
    // pass.
    EXPECT_EQ(expectListedPixels(image, listed.output), 6);
    log.clear();
    // The dialog still holds the picture loaded above, so the failed load has to remove it, name
    // and pixels both. Two messages are expected in order, the PNG loader's first and then the
    // dialog's.
    interpreter->runFunction(ret, "shown", 2, "WidgetDialogImage,string", &dialog, "missing.png");
    EXPECT_EQ(log.errors, "ImageFilePNG::load(): can't open \"missing.png\" file\n"
                          "WidgetDialogImage::setTexture(): can't load \"missing.png\" image\n");
    EXPECT_EQ(dialog.getImage().isLoaded(), 0);
    interpreter->runFunction(ret, "named", 1, "WidgetDialogImage", &dialog);
    EXPECT_EQ(typeInfo(ret), "string: \"\"");
    log.clear();
    interpreter->runFunction(ret, "refused", 1, "WidgetDialogImage", &dialog);
    EXPECT_EQ(log.errors, "WidgetDialogImage::setImage(): image is NULL\n");
}

/* setTokensColor over runs of commas and escaped commas: the tokens of a Python model of the
 * split (commas delimit, a run of them gives no empty token, a backslash before a comma keeps
 * the comma) take the colour; the pieces a naive split on every comma gives, and the pieces with
 * their backslash, do not unless they are tokens too.
 */
TEST_F(ValueClasses, TokenListsSplitAsPythonModelsThem) {
    // Traced lists, with the C++ escapes taken off: x\,y,z has the tokens "x,y" and "z", while its
    // naive pieces "x\" and "y" must stay uncoloured. \,,,p\,\,q has "," and "p,,q", so a token
    // may be a lone comma. ",,," has no tokens, and then neither the empty word nor the whole text
    // may take the colour.
    const std::vector<std::string> lists = {
        "a,,b", ",lead,,,trail,", "x\\,y,z", "\\,,,p\\,\\,q", "one", ",,,"};
    // open_ tells a token that has begun from a gap between commas, which is how a run of commas
    // adds nothing. The model prints two rows for each list, first the tokens and then the pieces
    // that are not tokens, separated by tabs because the words themselves hold commas.
    const std::string model = R"PY(
import sys
for text in sys.argv[1:]:
    tokens, current, open_, i = [], "", False, 0
    while i < len(text):
        c = text[i]
        if c == ",":
            if open_:
                tokens.append(current)
            current, open_ = "", False
            i += 1
            continue
        if c == "\\" and text[i + 1:i + 2] == ",":
            i += 1
        current += text[i]
        open_ = True
        i += 1
    if open_:
        tokens.append(current)
    misses = [p for p in text.split(",") + [text] if p not in tokens]
    print("\t".join(tokens) + "\n" + "\t".join(misses))
)PY";
    std::istringstream expected(python(model, lists));
    load("int red(WidgetEditText w, string token) {\n"
         "  return w.getTokenColor(token) == vec4(1.0f, 0.0f, 0.0f, 1.0f); }\n"
         "void set(WidgetEditText w, string list) {\n"
         "  w.setTokensColor(list, vec4(1.0f, 0.0f, 0.0f, 1.0f)); }\n");
    Interpreter *interpreter = script->getInterpreter();
    for (const std::string &list : lists) {
        SCOPED_TRACE(list);
        // Each list gets its own editor, so a colour set by an earlier list cannot make a word
        // pass.
        WidgetEditText text(gui.get());
        Variable ret;
        interpreter->runFunction(ret, "set", 2, "WidgetEditText,string", &text, list.c_str());
        // The order 1, 0 follows the model's two rows: words that must be red, then words that
        // must not be.
        for (int colored : {1, 0}) {
            std::string row;
            // The row is read even when it is empty, as the token row of ",,," is. The inner loop
            // then does nothing and the next read still finds the right row.
            std::getline(expected, row);
            std::istringstream words(row);
            for (std::string word; std::getline(words, word, '\t');) {
                interpreter->runFunction(ret, "red", 2, "WidgetEditText,string", &text,
                                         word.c_str());
                EXPECT_EQ(ret.getInt(), colored) << word;
            }
        }
    }
}

// The value widgets' and editors' events through the Gui's frame: setValue runs GUI_CHANGED
// only when the value changes but refreshes the attachments either way; the edit line's and the
// edit text's setText run GUI_CHANGED even for the same text; the editors' other setters none.
TEST_F(ValueClasses, TheirEventsReachScriptCallbacks) {
    // Step 2 changes all three values and step 3 sets the same ones again. Before that, step 3
    // overwrites the label with "x", so reading "30" from it shows that the attachment was
    // refreshed although the value did not change. Step 5 gathers the editors' other setters,
    // which must leave the log empty.
    load(R"(
WidgetSlider slider;
WidgetScroll scroll;
WidgetSpinBox spin;
WidgetLabel label;
WidgetEditLine line;
WidgetEditText text;
int step = 0;
void note(string what) { log.message("%s\n", what); }
void next() {
	step++;
	Gui G = engine.getGui();
	if(step == 1) {
		slider = new WidgetSlider(G); scroll = new WidgetScroll(G); spin = new WidgetSpinBox(G);
		label = new WidgetLabel(G); line = new WidgetEditLine(G, "t"); text = new WidgetEditText(G, "u");
		slider.addAttach(label);
		slider.setCallback(GUI_CHANGED, "note", "slider");
		scroll.setCallback(GUI_CHANGED, "note", "scroll");
		spin.setCallback(GUI_CHANGED, "note", "spin");
		line.setCallback(GUI_CHANGED, "note", "line");
		text.setCallback(GUI_CHANGED, "note", "text");
	}
	if(step == 2) { slider.setValue(30); scroll.setValue(5); spin.setValue(7); }
	if(step == 3) { label.setText("x"); slider.setValue(30); scroll.setValue(5); spin.setValue(7); note(label.getText()); }
	if(step == 4) { line.setText("t"); text.setText("u"); }
	if(step == 5) { line.setCursor(0); line.setSelection(1); line.clearSelectionText(); text.addLine("v"); text.setLineText(0, "w"); text.removeLine(1); }
	if(step == 6) { delete slider; delete scroll; delete spin; delete label; delete line; delete text; }
}
int update() { return 1; }
)");
    // One entry for each step of the script. The third holds "30" alone: it is what the script
    // notes itself, with no event from the three setters.
    const char *const expected[] = {"", "slider\nscroll\nspin\n", "30\n", "line\ntext\n", "", ""};
    Variable ret;
    for (const char *events : expected) {
        log.clear();
        script->getInterpreter()->runFunction(ret, "next");
        // The messages logged inside next are copied before the frame runs, so the text compared
        // has the script's own notes first and the callbacks' after them.
        std::string during = log.messages;
        EXPECT_EQ(during + frame(*script), events);
    }
}

// The code points of a UTF-8 text, each as its bytes.
std::vector<std::string> codePoints(const std::string &text) {
    std::vector<std::string> points;
    // The bytes are taken as unsigned so that the mask works on values from 0x80 up. In UTF-8 a
    // byte of the form 10xxxxxx continues a code point, and another byte starts a new one. The
    // test for an empty list keeps back() valid when a text begins with a continuing byte. The
    // first text below has 1 + 2 + 3 + 4 = 10 bytes and gives 4 pieces.
    for (unsigned char c : text) {
        if ((c & 0xc0) != 0x80 || points.empty())
            points.emplace_back();
        points.back() += char(c);
    }
    return points;
}

/* Texts of 1- to 4-byte code points through every cursor and mark of the edit line and every
 * cursor and mark of a two-line edit text (the text, then its code points reversed): the
 * selection texts, what clearing them leaves and where the cursor goes equal Python's str
 * slicing; addLine and setLineText give "\n".join of the lines.
 */
TEST_F(ValueClasses, EditorsCountCodePointsAsPythonSlicesThem) {
    const std::vector<std::string> texts = {"a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
                                            "\xe6\xbc\xa2\xe5\xad\x97\xe3\x81\x8b", "x"};
    const std::string model = R"(
import sys
out = lambda *words: print(" ".join(str(w) for w in words).replace("\n", "\\n"))
for text in sys.argv[1:]:
    n = len(text)
    for cursor in range(n + 1):
        for mark in range(-1, n + 1):
            a, b = min(cursor, mark), max(cursor, mark)
            if mark == -1 or mark == cursor:
                out("line |" + text + "|" + str(cursor))
            else:
                out("line " + text[a:b] + "|" + text[:a] + text[b:] + "|" + str(a))
    lines = [text, text[::-1]]
    joined = "\n".join(lines)
    at = lambda p: p[1] + (len(lines[0]) + 1 if p[0] else 0)
    for cl in range(2):
        for cp in range(n + 1):
            for ml in range(2):
                for mp in range(n + 1):
                    s, e = sorted([(cl, cp), (ml, mp)])
                    if s == e:
                        out("text |" + joined + "|" + str(cp) + " " + str(cl))
                    else:
                        out("text " + joined[at(s):at(e)] + "|" + joined[:at(s)] +
                            joined[at(e):] + "|" + str(s[1]) + " " + str(s[0]))
    out("join " + "\n".join([text, "", text[:1] + text]))
)";
    std::istringstream expected(python(model, texts));
    // The cursor is set before the mark, because moving an edit line's cursor drops its mark. The
    // edit text's setters take the position first and the line second, and the answer is written
    // in that order too. In join, the third line is added as "x" and then replaced, so the result
    // depends on setLineText as well as on both forms of addLine.
    load(R"(
string line(string text, int cursor, int mark) {
	WidgetEditLine w = new WidgetEditLine(engine.getGui(), text);
	w.setCursor(cursor);
	w.setSelection(mark);
	string r = "line " + w.getSelectionText() + "|";
	w.clearSelectionText();
	r += w.getText() + "|" + w.getCursor();
	delete w;
	return r;
}
string text(string first, string second, int cp, int cl, int mp, int ml) {
	WidgetEditText w = new WidgetEditText(engine.getGui(), first + "\n" + second);
	w.setCursor(cp, cl);
	w.setSelection(mp, ml);
	string r = "text " + w.getSelectionText() + "|";
	w.clearSelectionText();
	r += w.getText() + "|" + w.getCursorPosition() + " " + w.getCursorLine();
	delete w;
	return r;
}
string join(string first, string third) {
	WidgetEditText w = new WidgetEditText(engine.getGui(), first);
	w.addLine();
	w.addLine("x");
	w.setLineText(2, third);
	string r = "join " + w.getText();
	delete w;
	return r;
}
)");
    Interpreter *interpreter = script->getInterpreter();
    // The number of arguments picks the call: 2 for join, 3 for line and 6 for text. When the
    // script gives no string, the logged errors are returned in its place, so the reason appears
    // in the failed comparison.
    auto run = [&](const char *function, const std::vector<Variable> &args) {
        Variable ret;
        log.clear();
        if (args.size() == 2)
            interpreter->runFunction(ret, function, 2, "*,*", &args[0], &args[1]);
        else if (args.size() == 3)
            interpreter->runFunction(ret, function, 3, "*,*,*", &args[0], &args[1], &args[2]);
        else
            interpreter->runFunction(ret, function, 6, "*,*,*,*,*,*", &args[0], &args[1], &args[2],
                                     &args[3], &args[4], &args[5]);
        std::string got =
            ret.getType() == Variable::STRING ? std::string(ret.getString().get()) : log.errors;
        // Newlines are escaped as the model escapes them. The replacement contains no newline, so
        // the search comes to an end.
        for (size_t at; (at = got.find('\n')) != std::string::npos;)
            got.replace(at, 1, "\\n");
        return got;
    };
    auto text = [](const std::string &value) {
        Variable v;
        v.setString(value.c_str());
        return v;
    };
    auto number = [](int value) {
        Variable v;
        v.setInt(value);
        return v;
    };
    std::vector<std::string> got, wanted;
    for (std::string row; std::getline(expected, row);)
        wanted.push_back(row);
    // The loops must nest as the model's do, with the cursor outside the mark and the mark
    // starting at -1, since results are matched by position and not by a key.
    for (const std::string &value : texts) {
        const std::vector<std::string> points = codePoints(value);
        const int n = int(points.size());
        for (int cursor = 0; cursor <= n; cursor++) {
            for (int mark = -1; mark <= n; mark++)
                got.push_back(run("line", {text(value), number(cursor), number(mark)}));
        }
        // The second line is reversed by code points, as text[::-1] does it. Reversing the bytes
        // would tear the longer code points apart.
        std::string reversed;
        for (int i = n - 1; i >= 0; i--)
            reversed += points[size_t(i)];
        for (int cl = 0; cl < 2; cl++) {
            for (int cp = 0; cp <= n; cp++) {
                for (int ml = 0; ml < 2; ml++) {
                    for (int mp = 0; mp <= n; mp++) {
                        got.push_back(run("text", {text(value), text(reversed), number(cp),
                                                   number(cl), number(mp), number(ml)}));
                    }
                }
            }
        }
        got.push_back(run("join", {text(value), text(points[0] + value)}));
    }
    // The three texts have 4, 3 and 1 code points. With n of them there are (n + 1) * (n + 2) line
    // cases, (2 * (n + 1))^2 text cases and one join, so 131 + 85 + 23 = 239 rows in all. The test
    // stops on a difference, because the loop below uses one index for both lists.
    ASSERT_EQ(got.size(), wanted.size());
    for (size_t i = 0; i < got.size(); i++)
        EXPECT_EQ(got[i], wanted[i]);
}

} // namespace
