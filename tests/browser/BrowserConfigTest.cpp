// The launcher's configuration reader, apart from any window: the file's name, each error's
// text (a malformed file's line as Python's expat reports it), the window settings with their
// defaults, the arguments, the page's text and the command lines the page starts.

#include "browser/BrowserConfig.h"
#include "tests/browser/QStringPrint.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QStandardPaths>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Creates the folder on demand; create_directories accepts one that already exists, so every
// caller may ask for it again. The path ends with a slash because callers append a bare file name.
// The expected error texts are built from this same path, so both sides must keep its exact
// spelling.
std::string configFolder() {
    std::string folder = testing::TempDir() + "browser_config/";
    std::filesystem::create_directories(folder);
    return folder;
}

// Replaces any earlier file of that name. Binary mode keeps each byte of text, which the page test
// needs for its Latin-1 letter and its zero byte. The stream is a temporary that closes at the end
// of its statement, so the text is on disk before the path is handed to a reader.
QString writeConfigFile(const std::string &name, const std::string &text) {
    std::string path = configFolder() + name;
    std::ofstream(path, std::ios::binary) << text;
    return QString::fromStdString(path);
}

// Reads text as the file name names it; the error text when it fails.
struct ConfigRead {
    bool ok;
    BrowserConfig config;
    QString error;
};

// With the default name each call overwrites the previous launcher.xml, so a test has to finish
// with one read before it starts the next. The error tests rely on that default when they spell
// out the path they expect.
ConfigRead readConfigText(const std::string &text, const std::string &name = "launcher.xml") {
    ConfigRead read;
    read.ok = readBrowserConfig(writeConfigFile(name, text), read.config, read.error);
    return read;
}

// The interface element is there because a configuration without one is refused, which would hide
// the window settings under test.
std::string withWindow(const std::string &window) {
    return "<velorin><window>" + window + "</window><interface src=\"page.html\"/></velorin>";
}

TEST(BrowserConfigPath, IsTheProgramsBaseNameOrTheConfigArgument) {
    struct Case {
        QStringList arguments;
        QString path;
    };
    // The base name loses its folder and what follows the dot: "/opt/tools/my.launcher" gives
    // "my", hence "my.xml". The last "-config" that has a value wins, so "a.xml" gives way to
    // "b.xml". One at the very end has no value and is ignored, while a value that looks like an
    // option is still taken, as in the last case.
    const Case cases[] = {
        {{"launcher"}, "launcher.xml"},
        {{"/opt/tools/my.launcher"}, "my.xml"},
        {{"./my.launcher.exe", "-config", "other.xml"}, "other.xml"},
        {{"launcher", "-config"}, "launcher.xml"},
        {{"launcher", "-x", "-config", "a.xml", "-config", "b.xml", "rest"}, "b.xml"},
        {{"launcher", "-config", "-config"}, "-config"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(browserConfigPath(c.arguments), c.path);
    }
}

TEST(BrowserConfigErrors, NameWhatIsMissing) {
    struct Case {
        const char *text;
        const char *error;
    };
    // The elements are looked for among the direct children of the velorin root: in the last case
    // an interface exists, but inside another element, and counts as missing. "%1" is filled with
    // the full path of the written file below.
    const Case cases[] = {
        {"<other><window/><interface/></other>", "Can't find velorin node in \"%1\" config"},
        {"<velorin><interface/></velorin>", "Can't find window node in \"%1\" config"},
        {"<velorin><window><width>10</width></window></velorin>",
         "Can't find interface node in \"%1\" config"},
        {"<velorin><window/><other><interface/></other></velorin>",
         "Can't find interface node in \"%1\" config"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ConfigRead read = readConfigText(c.text);
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.error, QString(c.error).arg(QString::fromStdString(configFolder()) +
                                                   "launcher.xml"));
    }
    // A file that can't be opened has its own message, which quotes the path just as it was
    // passed, here a relative one.
    BrowserConfig config;
    QString error;
    EXPECT_FALSE(readBrowserConfig("missing/launcher.xml", config, error));
    EXPECT_EQ(error, "Can't open \"missing/launcher.xml\" config");
}

// The line of a malformed file's first fault, as Python's expat finds it.
int expatErrorLine(const std::string &text) {
    // The text goes in through standard input and is parsed as one final piece, so an unfinished
    // document is a fault as well. A well-formed text prints nothing, and atoi then gives 0, which
    // is no valid line since expat counts from 1.
    ProcessResult result = runProgram(
        {"/usr/bin/python3", "-c",
         "import sys, xml.parsers.expat\n"
         "p = xml.parsers.expat.ParserCreate()\n"
         "try:\n    p.Parse(sys.stdin.buffer.read(), True)\nexcept xml.parsers.expat.ExpatError "
         "as e:\n    print(e.lineno)\n"},
        {.input = text});
    EXPECT_EQ(result.status, 0) << result.output;
    return std::atoi(result.output.c_str());
}

TEST(BrowserConfigErrors, AMalformedFileGivesTheParsersMessageAndLine) {
    const std::string texts[] = {
        "<velorin>\n<window>\n</windo>\n<interface/>\n</velorin>\n",
        "<?xml version=\"1.0\"?>\n<velorin>\n\n\n<window a=1/>\n</velorin>\n",
        "<velorin><window/><interface/></velorin>\n<second/>\n",
    };
    for (const std::string &text : texts) {
        SCOPED_TRACE(text);
        ConfigRead read = readConfigText(text);
        ASSERT_FALSE(read.ok);
        QString start = "Can't parse \"" + QString::fromStdString(configFolder()) +
                        "launcher.xml\" config\n";
        ASSERT_TRUE(read.error.startsWith(start)) << read.error.toStdString();
        QString end = QString(" at %1 line").arg(expatErrorLine(text));
        EXPECT_TRUE(read.error.endsWith(end)) << read.error.toStdString();
        // Between them, the parser's own words.
        EXPECT_GT(read.error.size(), start.size() + end.size());
    }
}

TEST(BrowserConfigWindow, SettingsAndTheirDefaults) {
    struct Case {
        const char *window;
        // An empty optional means the setting was left out, which differs from a 0 that was
        // written, or read from text that is no number.
        std::optional<int> width, height, sizeable, centered, frame, moveable;
    };
    const std::optional<int> none;
    // Spaces around a number are accepted, so " 320 " is 320, but the whole text must be a number:
    // "2x" is 0, not 2. Numbers are not reduced to 0 or 1, so a moveable of 2 stays 2.
    const Case cases[] = {
        {"", none, none, none, none, none, none},
        // A width without a height sets neither the size nor the fixed size.
        {"<width>640</width><sizeable>0</sizeable>", none, none, none, none, none, none},
        {"<height>480</height><sizeable>0</sizeable>", none, none, none, none, none, none},
        {"<height>480</height><width>640</width><sizeable>0</sizeable>", 640, 480, 0, none, none,
         none},
        {"<width>640</width><height>480</height><sizeable>1</sizeable>", 640, 480, 1, none, none,
         none},
        {"<width>640</width><height>480</height>", 640, 480, none, none, none, none},
        // Text that is no number counts as 0.
        {"<frame>no</frame><centered>yes</centered><moveable>2</moveable>", none, none, none, 0, 0,
         2},
        {"<width> 320 </width><height>2x</height>", 320, 0, none, none, none, none},
        {"<centered>1</centered><frame>1</frame><moveable>0</moveable>", none, none, none, 1, 1,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        ConfigRead read = readConfigText(withWindow(c.window));
        ASSERT_TRUE(read.ok) << read.error.toStdString();
        const BrowserWindowSettings &w = read.config.window;
        EXPECT_EQ(w.width, c.width);
        EXPECT_EQ(w.height, c.height);
        EXPECT_EQ(w.sizeable, c.sizeable);
        EXPECT_EQ(w.centered, c.centered);
        EXPECT_EQ(w.frame, c.frame);
        EXPECT_EQ(w.moveable, c.moveable);
    }
}

TEST(BrowserConfigWindow, TextsAreKeptAsTheyStand) {
    ConfigRead read = readConfigText(
        withWindow("<title>Velorin &amp; friends</title><mask>art/mask.bmp</mask>"
                   "<icon>art/icon.png</icon>"));
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.config.window.title, QString("Velorin & friends"));
    EXPECT_EQ(read.config.window.mask, QString("art/mask.bmp"));
    EXPECT_EQ(read.config.window.icon, QString("art/icon.png"));
    // Without their elements the three texts are unset, not empty strings.
    ConfigRead bare = readConfigText(withWindow(""));
    ASSERT_TRUE(bare.ok);
    EXPECT_FALSE(bare.config.window.title);
    EXPECT_FALSE(bare.config.window.mask);
    EXPECT_FALSE(bare.config.window.icon);
}

// World is first "room", then "hall", and the map keeps "hall". An element without text still
// makes an entry, with an empty value. Only the first arguments element is read, so "late" does
// not appear.
TEST(BrowserConfigArguments, ALaterEntryReplacesAnEarlierOne) {
    ConfigRead read = readConfigText(
        "<velorin><window/><interface src=\"p.html\"/>"
        "<arguments><world>room</world><video>opengl</video><world>hall</world><empty/>"
        "</arguments><arguments><late>1</late></arguments></velorin>");
    ASSERT_TRUE(read.ok);
    QMap<QString, QString> expected = {{"world", "hall"}, {"video", "opengl"}, {"empty", ""}};
    EXPECT_EQ(read.config.arguments, expected);
    EXPECT_EQ(read.config.source, QString("p.html"));
}

TEST(BrowserConfigPage, InlineMarkupIsAnHtmlDocumentOfItsChildren) {
    ConfigRead read = readConfigText(
        "<velorin><window/><interface><!-- note --><html><body><p class=\"a\">x &amp; "
        "y</p></body></html></interface></velorin>");
    ASSERT_TRUE(read.ok);
    EXPECT_FALSE(read.config.source);
    QString page;
    QString error;
    ASSERT_TRUE(browserPageText(read.config, page, error));
    EXPECT_TRUE(page.startsWith("<!DOCTYPE HTML>\n<!-- note -->\n<html>\n <body>\n  <p "
                                "class=\"a\">x &amp; y</p>\n"))
        << page.toStdString();
    // Parsing the page again shows that it is still well-formed and that "&amp;" was escaped
    // exactly once. The added indentation doesn't show in text(), since QDom drops text nodes of
    // white space alone by default.
    QDomDocument document;
    ASSERT_TRUE(document.setContent(page));
    EXPECT_EQ(document.doctype().name(), "HTML");
    EXPECT_EQ(document.documentElement().tagName(), "html");
    EXPECT_EQ(document.documentElement().text(), "x & y");
}

TEST(BrowserConfigPage, ASourceFileIsLatin1UpToItsFirstZero) {
    // The explicit length carries the string past its zero byte, where a plain C string would end.
    // The page is the 13 bytes before that zero; "after" and the literal's own terminator make up
    // the rest of the 20.
    writeConfigFile("page.html", std::string("caf\xe9 <b>x</b>\0after", 20));
    BrowserConfig config;
    config.source = QString::fromStdString(configFolder() + "page.html");
    QString page;
    QString error;
    ASSERT_TRUE(browserPageText(config, page, error));
    EXPECT_EQ(page, QString::fromUtf8("caf\xc3\xa9 <b>x</b>"));
    config.source = "gone.html";
    EXPECT_FALSE(browserPageText(config, page, error));
    EXPECT_EQ(error, "Can't open \"gone.html\" config");
}

// A name is replaced even where a longer word begins with it: "$dataset" becomes the data path
// followed by "set". Case matters, so "$ARCH" stays.
TEST(BrowserPlaceholders, EveryOccurrenceAsAPlainSubstringInOrder) {
    BrowserPlaceholders placeholders = {
        {"$width", "1024"}, {"$data", "/home/u/.local/share/app"}, {"$arch", "x64"}};
    EXPECT_EQ(substitutePagePlaceholders("$width x $width; $dataset; $ARCH $arch$arch",
                                         placeholders),
              "1024 x 1024; /home/u/.local/share/appset; $ARCH x64x64");
}

TEST(BrowserCommands, SplitAtSpacesWithDoubleQuotesGroupingAndNothingExpanded) {
    struct Case {
        QString line;
        QString program;
        QStringList arguments;
    };
    // The first word is the program. Three double quotes in a row stand for one literal quote,
    // single quotes group nothing, and a line that is empty or all spaces gives an empty program
    // with no arguments.
    const Case cases[] = {
        {"host -video_app opengl", "host", {"-video_app", "opengl"}},
        {"recorder $(touch x) `id` ;ls", "recorder", {"$(touch", "x)", "`id`", ";ls"}},
        {"\"my tool\" \"a b\" c", "my tool", {"a b", "c"}},
        {"say \"\"\"quoted\"\"\" 'x y'", "say", {"\"quoted\"", "'x", "y'"}},
        {"", "", {}},
        {"   ", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        BrowserCommand command = splitBrowserCommand(c.line);
        EXPECT_EQ(command.program, c.program);
        EXPECT_EQ(command.arguments, c.arguments);
    }
}

TEST(BrowserCommands, ProgramsAreFoundBesideTheLauncherThenOnThePath) {
    std::string folder = configFolder() + "programs";
    std::filesystem::create_directories(folder);
    // The name "sh" is chosen because the path has one too, so the first check proves that the
    // launcher's folder is searched first.
    std::string tool = folder + "/sh";
    std::ofstream(tool) << "#!/bin/sh\n";
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    QString own = QString::fromStdString(folder);
    EXPECT_EQ(findBrowserProgram("sh", own), QString::fromStdString(tool));
    EXPECT_EQ(findBrowserProgram("sh", "/nowhere"), QStandardPaths::findExecutable("sh"));
    // Without this check the comparison above would also pass if both searches found nothing.
    EXPECT_FALSE(findBrowserProgram("sh", "/nowhere").isEmpty());
    // A name with a slash comes back unchanged and is not looked up: "sub/tool" is returned though
    // nothing here creates it. A bare name that is found nowhere gives an empty string, as does an
    // empty name.
    EXPECT_EQ(findBrowserProgram("./sh", own), "./sh");
    EXPECT_EQ(findBrowserProgram("sub/tool", own), "sub/tool");
    EXPECT_EQ(findBrowserProgram("no-such-program-here", own), "");
    EXPECT_EQ(findBrowserProgram("", own), "");
}

} // namespace
