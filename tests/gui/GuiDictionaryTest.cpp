// The resource file and the dictionary of a Gui: the fields each element sets, the reports of
// bad files, the resource file of the Gui's directory; loading, translating, collecting and
// writing dictionaries, checked with xmllint and Python's ElementTree, and a failed write that
// keeps what was collected and ends the collection; the default GUI directory of data/core/gui/.

#include "gui/Gui.h"
#include "image/Image.h"
#include "render/resources/TextureImage.h"
#include "tests/support/FixedFontGui.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// A folder of its own for each test's files.
class GuiFiles : public testing::Test {
protected:
    // mkdtemp fills in the six X in place, so folder can only be taken from pattern after the
    // call. A failed assertion here makes gtest skip the test body, and no test writes outside a
    // folder of its own.
    void SetUp() override {
        std::string pattern = testing::TempDir() + "velorin-gui-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern + "/";
    }
    // gtest runs this after a failed assertion in the body too. The removal is recursive because
    // some tests create directories inside the folder.
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The stream is a temporary, closed at the end of its statement, so the text is on disk before
    // the path is returned and a Gui can open the file at once. A name used before is overwritten,
    // which the loops over cases rely on.
    std::string write(const std::string &name, const std::string &text) const {
        std::ofstream(folder + name) << text;
        return folder + name;
    }

    // Ends in a slash: file names are appended to it directly, and it is also handed to a Gui as
    // its directory.
    std::string folder;
};

namespace {

// The tolerance absorbs the rounding of n / 255 and still tells neighbouring byte values apart,
// since one step of a channel is about 0.0039.
bool sameColor(const vec4 &color, float r, float g, float b, float a) {
    return std::fabs(color.x - r) < 1e-6f && std::fabs(color.y - g) < 1e-6f &&
           std::fabs(color.z - b) < 1e-6f && std::fabs(color.w - a) < 1e-6f;
}

} // namespace

TEST_F(GuiFiles, ResourceFiles) {
    // One file and what setResource() makes of it: text is the content, result the expected return
    // value, and check looks at the Gui's fields afterwards, for rejected files as well.
    struct Case {
        const char *name;
        const char *text;
        int result;
        // FILE stands for the path of the written file, which is known only when the test runs.
        std::vector<std::string> errors;
        std::function<void(const Gui &)> check;
    };
    const Case cases[] = {
        {"every field",
         R"(<resource version="1.00">
              <animation expose="2" fade_in="3" fade_out="5"/>
              <default size="20" color="#102030" alpha="0.5"/>
              <focused enabled="0" color="405060" alpha="0.25"/>
              <disabled enabled="0" color="#708090a0" alpha="0.125"/>
              <transparent enabled="0" color="#ffffff" alpha="0.375"/>
              <tooltip size="9" color="#000080" alpha="0.625" time="1.5"/>
            </resource>)",
         1,
         {},
         [](const Gui &gui) {
             // The speeds, alphas and times in this file are exact binary fractions or whole
             // numbers, so they can be compared with EXPECT_EQ; only the colours need a tolerance.
             EXPECT_EQ(gui.getExposeSpeed(), 2.0f);
             EXPECT_EQ(gui.getFadeInSpeed(), 3.0f);
             EXPECT_EQ(gui.getFadeOutSpeed(), 5.0f);
             EXPECT_EQ(gui.getDefaultSize(), 20);
             // Each pair of hex digits is one channel: #102030 gives 16, 32 and 48 out of 255.
             // Without a fourth pair the colour's own alpha is 1, and the attribute alpha="0.5"
             // goes to a separate field instead of into the colour.
             EXPECT_TRUE(sameColor(gui.getDefaultColor(), 16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1));
             EXPECT_EQ(gui.getDefaultAlpha(), 0.5f);
             EXPECT_EQ(gui.isFocusedEnabled(), 0);
             // This colour is written without the leading #, and reads the same way: 40, 50 and 60
             // in hex are 64, 80 and 96.
             EXPECT_TRUE(sameColor(gui.getFocusedColor(), 64 / 255.0f, 80 / 255.0f, 96 / 255.0f, 1));
             EXPECT_EQ(gui.getFocusedAlpha(), 0.25f);
             EXPECT_EQ(gui.isDisabledEnabled(), 0);
             // With eight digits the last pair is the colour's alpha: a0 is 160 out of 255. The
             // element's alpha attribute, 0.125, still ends up in its own field.
             EXPECT_TRUE(sameColor(gui.getDisabledColor(), 112 / 255.0f, 128 / 255.0f,
                                   144 / 255.0f, 160 / 255.0f));
             EXPECT_EQ(gui.getDisabledAlpha(), 0.125f);
             EXPECT_EQ(gui.isTransparentEnabled(), 0);
             EXPECT_TRUE(sameColor(gui.getTransparentColor(), 1, 1, 1, 1));
             EXPECT_EQ(gui.getTransparentAlpha(), 0.375f);
             EXPECT_EQ(gui.getToolTipSize(), 9);
             EXPECT_TRUE(sameColor(gui.getToolTipColor(), 0, 0, 128 / 255.0f, 1));
             EXPECT_EQ(gui.getToolTipAlpha(), 0.625f);
             EXPECT_EQ(gui.getToolTipTime(), 1.5f);
         }},
        {"no version",
         R"(<resource><default size="20"/></resource>)",
         0,
         {"Gui::setResource(): bad resource file \"FILE\"\n"},
         [](const Gui &gui) { EXPECT_EQ(gui.getDefaultSize(), 14); }},
        {"empty version", R"(<resource version=""><default size="20"/></resource>)", 0,
         {"Gui::setResource(): bad resource file \"FILE\"\n"},
         [](const Gui &gui) { EXPECT_EQ(gui.getDefaultSize(), 14); }},
        {"other root", R"(<dictionary version="1.00"/>)", 0,
         {"Gui::setResource(): bad resource file \"FILE\"\n"}, [](const Gui &) {}},
        {"unknown element",
         R"(<resource version="1"><colors/><default size="20"/><tooltip time="2"/></resource>)",
         1,
         {"Gui::setResource(): unknown node \"colors\"\n"},
         [](const Gui &gui) {
             // The unknown element comes first in the file, so these two values show that reading
             // goes on after the report.
             EXPECT_EQ(gui.getDefaultSize(), 20);
             EXPECT_EQ(gui.getToolTipTime(), 2.0f);
         }},
        {"speeds of 0 and below",
         R"(<resource version="1"><animation expose="0" fade_in="-3" fade_out="nan"/></resource>)",
         1,
         {},
         [](const Gui &gui) {
             // Speeds have a positive floor of 1e-6. Zero, a negative number and the text nan all
             // end there, and none of them is reported or makes the file fail.
             EXPECT_EQ(gui.getExposeSpeed(), 1e-6f);
             EXPECT_EQ(gui.getFadeInSpeed(), 1e-6f);
             EXPECT_EQ(gui.getFadeOutSpeed(), 1e-6f);
         }},
        {"missing attributes keep their fields",
         R"(<resource version="1"><focused alpha="0.5"/></resource>)", 1, {},
         [](const Gui &gui) {
             // The element sets only alpha. The enabled flag and the colour stay as the Gui
             // started with them, 1 and opaque white.
             EXPECT_EQ(gui.isFocusedEnabled(), 1);
             EXPECT_EQ(gui.getFocusedAlpha(), 0.5f);
             EXPECT_TRUE(sameColor(gui.getFocusedColor(), 1, 1, 1, 1));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new Gui for each case, so that a field set by one file can't satisfy the check of the
        // next.
        FixedFontGui gui;
        std::string file = write("gui.rc", c.text);
        // Made after the Gui, so that the log covers the call to setResource() and not the Gui's
        // own start.
        LogRecorder log;
        EXPECT_EQ(gui.setResource(file.c_str()), c.result);
        // Taken by value because the placeholder is replaced in the string. Errors that name no
        // file, such as the one for an unknown node, go through unchanged.
        for (std::string error : c.errors) {
            if (size_t at = error.find("FILE"); at != std::string::npos)
                error.replace(at, 4, file);
            EXPECT_TRUE(log.hasError(error)) << log.errors;
        }
        // Cases that list errors tolerate further ones beside them; a case that lists none
        // requires an empty error log.
        if (c.errors.empty()) {
            EXPECT_EQ(log.errors, "");
        }
        c.check(gui);
    }
    FixedFontGui gui;
    LogRecorder log;
    std::string missing = folder + "missing.rc";
    EXPECT_EQ(gui.setResource(missing.c_str()), 0);
    EXPECT_TRUE(log.hasError("Gui::setResource(): can't open \"" + missing + "\" file\n"))
        << log.errors;
    // The attribute is spelt colour where the reader knows color. The file still loads with 1, but
    // the stray name has to turn up in the log, as a warning or as an error.
    write("unused.rc", R"(<resource version="1"><default size="12" colour="#fff"/></resource>)");
    log.clear();
    EXPECT_EQ(gui.setResource((folder + "unused.rc").c_str()), 1);
    EXPECT_NE((log.warnings + log.errors).find("colour"), std::string::npos);
}

// The Gui reads "gui.rc" from its own directory when it starts.
TEST_F(GuiFiles, InitReadsTheResourceFileOfItsDirectory) {
    // The file has to exist before the Gui is constructed, as the test makes no call to
    // setResource() itself.
    write("gui.rc", R"(<resource version="1"><default size="21"/></resource>)");
    LogRecorder log;
    FixedFontGui gui(folder.c_str());
    EXPECT_EQ(gui.getDefaultSize(), 21);
}

TEST_F(GuiFiles, LoadedDictionariesTranslate) {
    // Three entries are faulty on purpose: a source without a translation, an element that is no
    // message, and a translation without a source. Close appears twice to show which of two
    // translations counts.
    std::string file = write("de.dict", R"(<dictionary version="1.00">
        <msg><src>Open</src><tr>Öffnen</tr></msg>
        <msg><src>Broken</src></msg>
        <note/>
        <msg><tr>Nowhere</tr></msg>
        <msg><src>Close</src><tr>Zumachen</tr></msg>
        <msg><src>Close</src><tr>Schließen</tr></msg>
    </dictionary>)");
    FixedFontGui gui;
    const char *text = "Open";
    // EXPECT_EQ on two const char pointers compares addresses: a text without a translation comes
    // back as the very pointer passed in, and null comes back as null.
    EXPECT_EQ(gui.translate(text), text);
    EXPECT_EQ(gui.translate(nullptr), nullptr);
    LogRecorder log;
    // Bad entries are reported and skipped; they don't make the load fail.
    EXPECT_EQ(gui.loadDictionary(file.c_str()), 1);
    EXPECT_EQ(log.messages, "Loading \"" + file + "\" dictionary\n");
    for (const char *error : {"Gui::loadDictionary(): can't find message translation\n",
                              "Gui::loadDictionary(): unknown node \"note\"\n",
                              "Gui::loadDictionary(): can't find message source\n"})
        EXPECT_TRUE(log.hasError(error)) << log.errors;
    EXPECT_STREQ(gui.translate("Open"), "Öffnen");
    // The later of two entries with the same source wins.
    EXPECT_STREQ(gui.translate("Close"), "Schließen");
    EXPECT_STREQ(gui.translate("Broken"), "Broken");
    const char *other = "Save";
    EXPECT_EQ(gui.translate(other), other);

    struct Bad {
        const char *text;
        const char *error;
    };
    // In order: a dictionary without a version, another root element, and XML that ends before its
    // elements are closed. The last one fails in the parser, hence the other message.
    const Bad bad[] = {
        {R"(<dictionary><msg><src>a</src><tr>b</tr></msg></dictionary>)", "bad dictionary file"},
        {R"(<resource version="1"/>)", "bad dictionary file"},
        {"<dictionary version='1'><msg>", "can't open"},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.text);
        std::string name = write("bad.dict", b.text);
        log.clear();
        EXPECT_EQ(gui.loadDictionary(name.c_str()), 0);
        EXPECT_TRUE(log.has(std::string("Gui::loadDictionary(): ") + b.error + " \"" + name))
            << log.errors;
        // A failed load also drops what was loaded before: Open had a German translation until the
        // first bad file. The loop never reloads it, so the later cases check that it stays gone.
        EXPECT_STREQ(gui.translate("Open"), "Open");
    }
}

// A collection is written in the byte order of its texts (Python's sorted(key=str.encode)),
// each text its own translation, as a file that xmllint accepts; then the dictionary is empty.
TEST_F(GuiFiles, CollectedTextsAreWrittenInByteOrder) {
    // Byte order puts capitals before small letters and the UTF-8 umlauts after both: Close, Open,
    // Zeta, a<b, zeta, Ärger, Öffnen. One text needs XML escaping, and Close is given twice but
    // must be written once.
    const std::vector<std::string> texts = {"Open", "Close", "Öffnen", "a<b & \"c\"", "Zeta",
                                            "zeta", "Ärger", "Close"};
    std::string file = folder + "collected.dict";
    FixedFontGui gui;
    LogRecorder log;
    // This only starts the collection. The calls to translate() add to it, and clearDictionary()
    // writes the file, so the order of these steps matters.
    EXPECT_EQ(gui.saveDictionary(file.c_str()), 1);
    for (const std::string &text : texts)
        EXPECT_EQ(gui.translate(text.c_str()), text.c_str());
    EXPECT_STREQ(gui.translate(""), "");
    gui.clearDictionary();
    EXPECT_EQ(log.messages, "Saving \"" + file + "\" dictionary\n");
    EXPECT_STREQ(gui.translate("Open"), "Open");

    ProcessResult lint = runProgram({"xmllint", "--noout", file}, {.errors_too = true});
    EXPECT_EQ(lint.status, 0) << lint.output;
    // The script prints the entries in file order, a line of two dashes, and then the entries
    // expected from the texts in its arguments. Both halves use repr(), so they can be compared as
    // plain text.
    std::vector<std::string> args = {"/usr/bin/python3", "-c",
                                      "import sys, xml.etree.ElementTree as ET\n"
                                      "root = ET.parse(sys.argv[1]).getroot()\n"
                                      "assert root.tag == 'dictionary' and root.get('version') == '1.00'\n"
                                      "for m in root:\n"
                                      "    print(repr((m.tag, m.find('src').text, m.find('tr').text)))\n"
                                      "print('--')\n"
                                      "for t in sorted(set(sys.argv[2:]), key=str.encode):\n"
                                      "    print(repr(('msg', t, t)))\n",
                                      file};
    args.insert(args.end(), texts.begin(), texts.end());
    ProcessResult python = runProgram(args);
    ASSERT_EQ(python.status, 0) << python.output;
    size_t split = python.output.find("--\n");
    ASSERT_NE(split, std::string::npos) << python.output;
    // Skips the three characters of the separator line.
    EXPECT_EQ(python.output.substr(0, split), python.output.substr(split + 3));
    // Eight texts with one duplicate leave 7 entries per half, plus the separator: 15 lines.
    // Comparing the halves alone would not notice if both were short.
    EXPECT_EQ(std::count(python.output.begin(), python.output.end(), '\n'), 2 * 7 + 1);
}

// Loading and saving write the collection in progress first, and end it whether the file could
// be written or not (a name that is a directory): the loaded dictionary translates. The Gui's
// end writes a collection in progress too.
TEST_F(GuiFiles, CollectionsAreWrittenBeforeTheyEnd) {
    // A directory can't be opened for writing whatever rights the test runs with, which makes the
    // write fail reliably.
    std::filesystem::create_directory(folder + "taken.dict");
    std::string second = folder + "second.dict";
    std::string loaded = write("loaded.dict", R"(<dictionary version="1.00">
        <msg><src>Open</src><tr>Auf</tr></msg></dictionary>)");
    const struct {
        std::string first;
        bool written;
    } cases[] = {{folder + "first.dict", true}, {folder + "taken.dict", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        // Removes the file of the previous round, so that loading it below proves that this round
        // wrote it.
        std::filesystem::remove(second);
        {
            // The inner block ends this Gui while the collection for the second file is still
            // open; its destructor has to write that file before the next Gui loads it.
            FixedFontGui gui;
            LogRecorder log;
            gui.saveDictionary(c.first.c_str());
            gui.translate("Open");
            // Two things happen here: the open collection is written to c.first, then the other
            // file is loaded. The load returns 1 even when that write failed.
            EXPECT_EQ(gui.loadDictionary(loaded.c_str()), 1);
            EXPECT_EQ(std::filesystem::is_regular_file(c.first), c.written);
            EXPECT_EQ(log.has("Xml::save(): can't create"), !c.written) << log.errors;
            EXPECT_STREQ(gui.translate("Open"), "Auf");
            gui.saveDictionary(second.c_str());
            gui.translate("Quit");
        }
        FixedFontGui gui;
        LogRecorder log;
        EXPECT_EQ(gui.loadDictionary(second.c_str()), 1);
        EXPECT_EQ(log.errors, "");
        EXPECT_STREQ(gui.translate("Quit"), "Quit");
        // In the other case the name is still a directory, and there is nothing to load.
        if (c.written) {
            EXPECT_EQ(gui.loadDictionary(c.first.c_str()), 1);
            EXPECT_STREQ(gui.translate("Open"), "Open");
        }
    }
}

// A write that fails (the file's name is a directory) keeps every collected text, which the
// next collection writes with its own.
TEST_F(GuiFiles, FailedWriteLosesNoEntry) {
    std::filesystem::create_directory(folder + "taken.dict");
    std::string blocked = folder + "taken.dict", good = folder + "good.dict";
    FixedFontGui gui;
    LogRecorder log;
    gui.saveDictionary(blocked.c_str());
    gui.translate("Open");
    gui.translate("Close");
    // Starting the second collection is what triggers the write of the first, so the error is
    // expected right after this call. Open and Close stay in memory and reach good.dict together
    // with Quit.
    gui.saveDictionary(good.c_str());
    EXPECT_TRUE(log.has("Xml::save(): can't create")) << log.errors;
    gui.translate("Quit");
    gui.clearDictionary();
    log.clear();
    ASSERT_EQ(gui.loadDictionary(good.c_str()), 1);
    EXPECT_EQ(log.errors, "");
    gui.clearDictionary();
    // The file's text is searched because each of these entries translates to itself: translate()
    // would give the same answer with the entry or without it.
    std::ifstream in(good);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char *entry : {"<src>Open</src>", "<src>Close</src>", "<src>Quit</src>"})
        EXPECT_NE(text.find(entry), std::string::npos) << text;
}

// The default GUI directory: every skin image loads (no opaque red texel of the placeholder),
// the images have the layouts their widgets cut them by (Pillow), and its "gui.rc" sets the
// Gui's own defaults without a report.
TEST(GuiDefaultSkin, LoadsWithTheLayoutsOfItsWidgets) {
    const std::string folder = VELORIN_SOURCE_DIR "/data/core/gui/";
    ProcessResult layout = runProgram(
        {"/usr/bin/python3", VELORIN_SOURCE_DIR "/tests/gui/scripts/check_skin.py", folder});
    // The script has to exit with 0 and also print nothing.
    EXPECT_EQ(layout.status, 0) << layout.output;
    EXPECT_EQ(layout.output, "");

    // Made before the Gui here, so that anything reported while the skin and its gui.rc are read
    // is recorded.
    LogRecorder log;
    FixedFontGui gui(folder.c_str());
    EXPECT_EQ(log.errors + log.warnings, "");
    for (int id = 0; id < Gui::NUM_SKIN_TEXTURES; id++) {
        SCOPED_TRACE(id);
        TextureImage *texture = gui.getSkinImage(id);
        ASSERT_NE(texture, nullptr);
        Image image = *texture->getImage();
        // RGBA8 gives four bytes per texel whatever format the skin image has, which the step of
        // the loop below depends on.
        ASSERT_EQ(image.convertToFormat(Image::IMAGE_FORMAT_RGBA8), 1);
        const unsigned char *texel = image.getPixels();
        int red = 0;
        // A single texel of exactly 255, 0, 0, 255 fails the test, so skin images can't use opaque
        // pure red, not even on purpose.
        for (int i = 0; i < image.getWidth() * image.getHeight(); i++, texel += 4)
            red += texel[0] == 255 && texel[1] == 0 && texel[2] == 0 && texel[3] == 255;
        EXPECT_EQ(red, 0);
    }
    // One value each from the animation, default, disabled and tooltip settings is compared with a
    // Gui started from the test skin. Changing such a default in the code means changing
    // data/core/gui/gui.rc along with it.
    FixedFontGui defaults(FIXED_FONT_GUI_SKIN);
    EXPECT_EQ(gui.getExposeSpeed(), defaults.getExposeSpeed());
    EXPECT_EQ(gui.getDefaultSize(), defaults.getDefaultSize());
    EXPECT_EQ(gui.getDisabledAlpha(), defaults.getDisabledAlpha());
    EXPECT_EQ(gui.getToolTipTime(), defaults.getToolTipTime());
}
